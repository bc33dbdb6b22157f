/*
 * Builds the chorus window entirely through ModulatedEditor, with the chorus effect as its owner.
 */
#include "chorus_editor.h"

#include "chorus_effect.h"

ChorusEditor::ChorusEditor(ChorusEffect* owner) : ModulatedEditor(owner) {}
