// The host closes the editor, or the whole effect, from inside a callback the
// editor makes (begin edit, automate, idle, end edit). The handlers still on
// the stack must stop without touching what was freed (these tests matter
// most under AddressSanitizer), the host must hear the end of every gesture
// it heard begin, and nothing may reach the host after the close.
#include <gtest/gtest.h>

#include <string>

#include "gui_test_support.h"
#include "test_editor.h"
#include "test_effect.h"

using namespace guitest;

namespace {

VstIntPtr dispatch(AEffect* a, VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr) {
    return a->dispatcher(a, opcode, 0, value, ptr, 0.0f);
}

// Every step of a drag gives the host its idle.
struct FarClock : IdleClock {
    std::uint32_t t = 0;
    std::uint32_t now() override { return t += 1000; }
    void sleep(std::uint32_t) override {}
};

struct CloseCase {
    VstInt32 trigger;
    VstInt32 request;
};

std::string caseName(const testing::TestParamInfo<CloseCase>& info) {
    const auto opcode = [](VstInt32 o) -> std::string {
        switch (o) {
            case audioMasterBeginEdit: return "BeginEdit";
            case audioMasterAutomate: return "Automate";
            case audioMasterIdle: return "Idle";
            case audioMasterEndEdit: return "EndEdit";
            default: return std::to_string(o);
        }
    };
    return (info.param.request == effClose ? "EffectClosedAt" : "EditorClosedAt") + opcode(info.param.trigger);
}

class CloseFromCallback : public testing::TestWithParam<CloseCase> {
protected:
    void SetUp() override {
        clearHostCalls();
        HostCloser& c = hostCloser();
        c = HostCloser{};
        effect = new TestEffect(recordingHost);  // effClose deletes it
        record = effect->getAeffect();
        ASSERT_EQ(dispatch(record, effEditOpen), 1);
        auto* editor = dynamic_cast<TestEditor*>(effect->editorObject());
        editor->setIdleClock(&clock);
        editor->getWindow()->paint();
        c.trigger = GetParam().trigger;
        c.request = GetParam().request;
        c.target = record;
    }
    void TearDown() override {
        if (!hostCloser().effectGone()) dispatch(record, effClose);
        hostCloser() = HostCloser{};
    }

    // The window while it is open; null once the host closed it (or the effect).
    EditorWindow* window() const {
        if (hostCloser().effectGone()) return nullptr;
        auto* editor = dynamic_cast<TestEditor*>(effect->editorObject());
        return editor ? editor->getWindow() : nullptr;
    }

    // What holds whatever the gesture was and wherever the host closed.
    void expectBalancedAndSilentAfterTheClose() const {
        const HostCloser& c = hostCloser();
        EXPECT_EQ(countOpcode(audioMasterBeginEdit), countOpcode(audioMasterEndEdit));
        if (!c.closed) {
            EXPECT_EQ(countOpcode(c.trigger), 0);  // the gesture never made that call
            return;
        }
        EXPECT_EQ(hostCalls(c.callsAtClose).size(), 0u) << "the plug-in called the host after it was closed";
        if (!c.effectGone()) {
            EXPECT_EQ(window(), nullptr);
        }
    }

    TestEffect* effect = nullptr;
    AEffect* record = nullptr;
    FarClock clock;
};

}  // namespace

TEST_P(CloseFromCallback, DuringAFaderDrag) {
    // The level fader, grabbed at its middle and pulled down.
    press(*window(), {30, 64});
    for (int y = 69; y <= 84 && window(); y += 5) move(*window(), {30, y});
    if (window()) release(*window(), {30, 84});
    ASSERT_TRUE(hostCloser().closed);
    expectBalancedAndSilentAfterTheClose();
    EXPECT_EQ(hostCalls().back().opcode, audioMasterEndEdit);
}

TEST_P(CloseFromCallback, OnASwitchClickAndAControlClick) {
    press(*window(), {65, 45});
    if (window()) release(*window(), {65, 45});
    if (window()) press(*window(), {30, 30}, kMouseLeft | kMouseControl);
    if (window()) release(*window(), {30, 30});
    expectBalancedAndSilentAfterTheClose();
}

TEST_P(CloseFromCallback, OnAWheelNotch) {
    window()->pointerWheel({30, 64}, 0, 1.0f);
    expectBalancedAndSilentAfterTheClose();
    if (hostCloser().closed) {
        EXPECT_EQ(hostCalls().back().opcode, audioMasterEndEdit);
    }
}

TEST_P(CloseFromCallback, OnADoubleClick) {
    record->setParameter(record, kLevel, 0.25f);
    // The first click lands on the value the fader has (no change to report),
    // the second one resets it to its default.
    window()->pointerDown({30, 84}, kMouseLeft, 100);
    if (window()) release(*window(), {30, 84});
    if (window()) window()->pointerDown({30, 84}, kMouseLeft, 200);
    if (window()) release(*window(), {30, 84});
    expectBalancedAndSilentAfterTheClose();
    if (!hostCloser().closed) {
        EXPECT_FLOAT_EQ(effect->getParameter(kLevel), 0.75f);
    }
}

TEST_P(CloseFromCallback, AndTheEditorOpensAgainAfterAnEditorClose) {
    press(*window(), {30, 64});
    if (window()) release(*window(), {30, 64});
    if (hostCloser().effectGone()) return;
    hostCloser().target = nullptr;  // the host closes nothing more
    if (!window()) {
        ASSERT_EQ(dispatch(record, effEditOpen), 1);
    }
    window()->paint();
    clearHostCalls();
    press(*window(), {60, 24});  // pan, from the left end
    release(*window(), {60, 24});
    EXPECT_EQ(hostOpcodes(), (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate, audioMasterIdle,
                                                    audioMasterEndEdit}));
    EXPECT_FLOAT_EQ(effect->getParameter(kPan), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Host, CloseFromCallback,
                         testing::Values(CloseCase{audioMasterBeginEdit, effEditClose},
                                         CloseCase{audioMasterAutomate, effEditClose},
                                         CloseCase{audioMasterIdle, effEditClose},
                                         CloseCase{audioMasterEndEdit, effEditClose},
                                         CloseCase{audioMasterBeginEdit, effClose},
                                         CloseCase{audioMasterAutomate, effClose},
                                         CloseCase{audioMasterIdle, effClose},
                                         CloseCase{audioMasterEndEdit, effClose}),
                         caseName);

TEST(CloseMidDrag, EffCloseStillEndsTheGestureAndASecondEffCloseFromInsideIsRefused) {
    for (const bool hostClosesAgain : {false, true}) {
        clearHostCalls();
        hostCloser() = HostCloser{};
        auto* effect = new TestEffect(recordingHost);
        AEffect* record = effect->getAeffect();
        ASSERT_EQ(dispatch(record, effEditOpen), 1);
        EditorWindow& window = *dynamic_cast<TestEditor*>(effect->editorObject())->getWindow();
        window.paint();
        press(window, {30, 64});
        move(window, {30, 70});
        if (hostClosesAgain) hostCloser() = HostCloser{audioMasterEndEdit, effClose, record};
        EXPECT_EQ(dispatch(record, effClose), 1);
        EXPECT_EQ(countOpcode(audioMasterBeginEdit), 1);
        EXPECT_EQ(countOpcode(audioMasterEndEdit), 1);
        EXPECT_EQ(hostCalls().back().opcode, audioMasterEndEdit);
        EXPECT_EQ(hostCloser().closed, hostClosesAgain);
        hostCloser() = HostCloser{};
    }
}
