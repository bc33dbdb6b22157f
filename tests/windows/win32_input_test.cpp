// Pointer input through the system, as a user gives it: SendInput presses and
// releases, the cursor moved while the fader's drag loop polls it.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>
#include <vector>

#include "editor_window.h"
#include "gui_test_support.h"
#include "test_editor.h"
#include "test_effect.h"
#include "win32_test_host.h"

using wintest::HostWindow;

namespace {

constexpr int kHostX = 100;
constexpr int kHostY = 100;

void sendMouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

void sendKey(WORD key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

// Window coordinates of the editor (at the host's top-left) on the screen.
void pointAt(int x, int y) { SetCursorPos(kHostX + x, kHostY + y); }

class Win32Input : public testing::Test {
protected:
    void SetUp() override {
        clearHostCalls();
        effect.setParameter(guitest::kLevel, 0.0f);
        effect.dispatcher(effEditOpen, 0, 0, host.parent(), 0.0f);
        wintest::pumpFor(50);
        clearHostCalls();
    }
    void TearDown() override {
        effect.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        sendMouse(MOUSEEVENTF_LEFTUP);
        wintest::pumpMessages();
    }

    TestEffect effect{recordingHost};
    HostWindow host{kHostX, kHostY, 300, 200};
};

}  // namespace

TEST_F(Win32Input, ADragFollowsThePolledPointerBetweenBeginAndEndEdit) {
    const int x = (guitest::kLevelRect.left + guitest::kLevelRect.right) / 2;
    pointAt(x, 90);
    // The user moves while the button is held: the fader's loop, running
    // inside the button message, polls the pointer and the button.
    std::thread user([x] {
        Sleep(100);
        pointAt(x, 70);
        Sleep(150);
        pointAt(x, 40);
        Sleep(150);
        sendMouse(MOUSEEVENTF_LEFTUP);
    });
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    wintest::pumpFor(700);
    user.join();
    wintest::pumpMessages();

    const std::vector<VstInt32> opcodes = hostOpcodes();
    ASSERT_GE(opcodes.size(), 4u);
    EXPECT_EQ(opcodes.front(), audioMasterBeginEdit);
    EXPECT_EQ(opcodes.back(), audioMasterEndEdit);
    EXPECT_EQ(countOpcode(audioMasterBeginEdit), 1);
    EXPECT_EQ(countOpcode(audioMasterEndEdit), 1);
    const std::vector<HostCall> automated = callsOf(audioMasterAutomate);
    ASSERT_GE(automated.size(), 3u);
    for (const HostCall& c : automated) EXPECT_EQ(c.index, guitest::kLevel);
    // The fader's origin is at the bottom: moving up raises the value, step by step.
    for (std::size_t i = 1; i < automated.size(); ++i) EXPECT_GT(automated[i].opt, automated[i - 1].opt);
    EXPECT_FLOAT_EQ(effect.getParameter(guitest::kLevel), automated.back().opt);
    EXPECT_FALSE(static_cast<TestEditor*>(effect.editorObject())->levelFader()->isDragging());
}

TEST_F(Win32Input, ControlClickSetsTheDefaultWithoutAGestureAndARightClickDoesNothing) {
    const int x = (guitest::kLevelRect.left + guitest::kLevelRect.right) / 2;
    pointAt(x, 90);
    sendMouse(MOUSEEVENTF_RIGHTDOWN);
    sendMouse(MOUSEEVENTF_RIGHTUP);
    wintest::pumpFor(50);
    EXPECT_TRUE(hostCalls().empty());

    sendKey(VK_CONTROL, true);
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    sendMouse(MOUSEEVENTF_LEFTUP);
    sendKey(VK_CONTROL, false);
    wintest::pumpFor(50);
    EXPECT_EQ(hostOpcodes(), std::vector<VstInt32>{audioMasterAutomate});
    EXPECT_FLOAT_EQ(effect.getParameter(guitest::kLevel), 0.75f);  // the test editor's default
}

TEST_F(Win32Input, AClickOnTheSwitchTogglesIt) {
    pointAt(guitest::kSwitchRect.left + 5, guitest::kSwitchRect.top + 5);
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    sendMouse(MOUSEEVENTF_LEFTUP);
    wintest::pumpFor(50);
    EXPECT_EQ(effect.getParameter(guitest::kSwitch), 1.0f);
    EXPECT_EQ(hostOpcodes(), std::vector<VstInt32>{audioMasterAutomate});
}

TEST_F(Win32Input, AWheelNotchIsAGestureOfItsOwnAndShiftMakesItFiner) {
    const int x = (guitest::kLevelRect.left + guitest::kLevelRect.right) / 2;
    pointAt(x, 90);
    // Wheel messages go to the window with the focus.
    SetFocus(wintest::editorChildOf(host.handle()));
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    wheel.mi.mouseData = WHEEL_DELTA;
    SendInput(1, &wheel, sizeof wheel);
    wintest::pumpFor(50);
    EXPECT_EQ(hostOpcodes(), (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit}));
    const float oneNotch = effect.getParameter(guitest::kLevel);
    EXPECT_GT(oneNotch, 0.0f);

    clearHostCalls();
    sendKey(VK_SHIFT, true);
    SendInput(1, &wheel, sizeof wheel);
    sendKey(VK_SHIFT, false);
    wintest::pumpFor(50);
    EXPECT_EQ(countOpcode(audioMasterEndEdit), 1);
    EXPECT_NEAR(effect.getParameter(guitest::kLevel) - oneNotch, oneNotch / 10.0f, 1e-6f);
}

TEST_F(Win32Input, ADoubleClickResetsTheFaderToItsDefault) {
    const int x = (guitest::kLevelRect.left + guitest::kLevelRect.right) / 2;
    pointAt(x, 30);
    // The first click takes the fader to the pointer (one gesture); the second resets it, with no gesture.
    for (int i = 0; i < 2; ++i) {
        sendMouse(MOUSEEVENTF_LEFTDOWN);
        sendMouse(MOUSEEVENTF_LEFTUP);
    }
    wintest::pumpFor(50);
    EXPECT_EQ(countOpcode(audioMasterBeginEdit), 1);
    EXPECT_EQ(countOpcode(audioMasterEndEdit), 1);
    EXPECT_EQ(hostOpcodes().back(), audioMasterAutomate);
    EXPECT_FLOAT_EQ(effect.getParameter(guitest::kLevel), 0.75f);  // the test editor's default
}
