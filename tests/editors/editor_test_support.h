// What the editor tests share: their view of the recording host's calls, the
// plug-in under test with its editor opened headless, read-out texts, audio
// to make the meters move, and an Xvfb for the tests in a real window.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "effect_base.h"
#include "recording_host.h"
#include "skinned_editor.h"

namespace edtest {

// The editor tests see every host call but the version request and the idle,
// from a position in the log on (a copy: clearHostCalls() forgets the calls).
inline const std::vector<HostCall> hostCalls(std::size_t from = 0) {
    return hostCallsWithout({audioMasterVersion, audioMasterIdle}, from);
}

VstIntPtr dispatch(EffectBase& effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f);

// The plug-in's editor (every plug-in editor is a SkinnedEditor).
SkinnedEditor& editorOf(EffectBase& effect);
// Opens the editor without a parent window, as the screenshot does, and paints it once.
SkinnedEditor& openHeadless(EffectBase& effect);
// What a read-out shows now.
std::string textOf(const ValueControl* control);
// Runs a control change the way a drag or click reports it.
void changeControl(SkinnedEditor& editor, std::size_t position, float value);
// A control-click (left + control) at the middle of a control, headless.
void controlClick(SkinnedEditor& editor, std::size_t position);
// A plain click at the middle of a control, headless.
void click(SkinnedEditor& editor, std::size_t position);

// frames of a sine of the given peaks per channel (0 is silence) through processReplacing.
void runAudio(EffectBase& effect, float leftPeak, float rightPeak, int frames = 4410);

// The plug-in under test, as the common tests see it.
struct EditorCase {
    std::string name;
    std::unique_ptr<EffectBase> (*make)();
    std::int32_t width;
    std::int32_t height;
    std::size_t dragFader;  // a vertical fader with its origin at the bottom, dragged end to end under X
    std::size_t monoSwitch;
};

inline std::ostream& operator<<(std::ostream& out, const EditorCase& c) { return out << c.name; }


}  // namespace edtest
