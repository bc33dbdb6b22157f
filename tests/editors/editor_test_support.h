// What the editor tests share: a host that records its callbacks, the
// plug-in under test with its editor opened headless, read-out texts, audio
// to make the meters move, and an Xvfb for the tests in a real window.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "effect_base.h"
#include "skinned_editor.h"
#include "vst_abi.h"

namespace edtest {

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    float opt;
};

// Every host callback but audioMasterIdle, in order (version requests answered 2400).
std::vector<HostCall>& hostCalls();
VstIntPtr VSTCALLBACK recordingHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt);
std::vector<HostCall> callsOf(VstInt32 opcode);

// When asked, the recording host answers one callback by closing the editor
// or the whole effect, as hosts do when the user closes the plug-in's window
// while they handle their own events.
struct CloseRequest {
    VstInt32 trigger = -1;            // the callback answered by closing
    VstInt32 request = effEditClose;  // or effClose
    AEffect* target = nullptr;
    bool closed = false;
    std::size_t callsAtClose = 0;     // hostCalls() when the close returned
};
CloseRequest& closeRequest();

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
