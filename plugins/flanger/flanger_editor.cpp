/*
 * Builds the flanger window by handing its effect to ModulatedEditor.
 */
#include "flanger_editor.h"

#include "flanger_effect.h"

FlangerEditor::FlangerEditor(FlangerEffect* owner) : ModulatedEditor(owner) {}
