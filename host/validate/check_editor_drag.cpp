// editor, continued: a real drag on a control of the plug-in's window (the
// pointer pressed, moved and released through XTest, or SendInput), with a host that closes
// the editor, or the whole effect, from inside the callback the drag makes:
// audioMasterBeginEdit, audioMasterAutomate or audioMasterIdle. Hosts do this
// (a window closed by a shortcut while the user drags, a track deleted by
// automation), and a plug-in that carries on with what it was doing uses freed
// memory. Freed memory is poisoned during these checks so that such a use
// crashes at once (on Linux), and each runs in a process of its own (on
// Linux; Windows has no fork) so that the others still run. Also: the editor opened again in another parent without a close,
// and after its parent window died.
#include "editor_host.h"

#include <string>
#include <vector>

#include "validate.h"
#include "validate_support.h"

#ifdef MARVEX_HAVE_EDITOR_HOST
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "alloc_hook.h"
#include "isolated_check.h"
#endif

namespace {

enum class Trigger { BeginEdit, Automate, Idle };
enum class Action { CloseEditor, CloseEffect };

constexpr Trigger kTriggers[] = {Trigger::BeginEdit, Trigger::Automate, Trigger::Idle};
constexpr Action kActions[] = {Action::CloseEditor, Action::CloseEffect};

const char* opcodeName(Trigger trigger) {
    switch (trigger) {
        case Trigger::BeginEdit: return "audioMasterBeginEdit";
        case Trigger::Automate: return "audioMasterAutomate";
        case Trigger::Idle: return "audioMasterIdle";
    }
    return "";
}

std::string closeCheckName(Trigger trigger, Action action) {
    return std::string("editor: host closes the ") + (action == Action::CloseEditor ? "editor" : "effect") +
           " in " + opcodeName(trigger) + " during a drag";
}

constexpr const char* kDragName = "editor: a drag sends audioMasterBeginEdit, then audioMasterEndEdit";
constexpr const char* kReopenName = "editor: effEditOpen in another parent without effEditClose";
constexpr const char* kDeadParentName = "editor: effEditOpen after the parent window was destroyed";

}  // namespace

std::vector<std::string> dragCheckNames() {
    std::vector<std::string> names{kDragName};
    for (Action action : kActions)
        for (Trigger trigger : kTriggers) names.push_back(closeCheckName(trigger, action));
    names.push_back(kReopenName);
    names.push_back(kDeadParentName);
    return names;
}

#ifdef MARVEX_HAVE_EDITOR_HOST

namespace {

using Clock = std::chrono::steady_clock;

// The scan for a control: coarse to fine, within a time and point budget.
constexpr int kScanSteps[] = {24, 12, 6};
constexpr int kMaxScanPoints = 6000;
constexpr auto kScanBudget = std::chrono::seconds(15);
// A drag gives up when its trigger has not come after this many callbacks.
constexpr int kMaxNudges = 60;
constexpr int kMaxDragIdles = 400;

// An effect driven through its bare record, so that the host may close it
// from inside a callback.
class RawEffect {
public:
    explicit RawEffect(const Subject& subject) : record(subject.lib().entry()(validatorHostCallback)) {
        if (!record) throw std::runtime_error("the plug-in returned no effect");
        if (record->magic != kEffectMagic) {
            record = nullptr;
            throw std::runtime_error("the plug-in returned a record without the VST magic");
        }
        dispatch(effOpen);
        setValidatorTiming(44100.0f, 512);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 512);
        dispatch(effMainsChanged, 0, 1);
    }
    ~RawEffect() {
        if (record && !closed) record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    }
    RawEffect(const RawEffect&) = delete;
    RawEffect& operator=(const RawEffect&) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const {
        return closed ? 0 : record->dispatcher(record, opcode, index, value, ptr, opt);
    }
    void close() {
        if (closed) return;
        closed = true;  // first: the plug-in may call back from inside effClose
        record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    }

    AEffect* record;
    bool closed = false;
};

struct Point {
    int x = 0, y = 0;
};

#ifdef MARVEX_HAVE_FAKE_POINTER

// The validator's side of a drag: counts the plug-in's calls, keeps the drag
// going by moving the pointer whenever the plug-in calls (so that values
// change and the tracking idle runs), and at the trigger does what the check
// wants: when probing, releases the button; otherwise closes the editor or the
// effect, then releases.
class DragHost : public HostListener {
public:
    DragHost(RawEffect& target, FakePointer& hand, Point pressedAt, std::optional<Trigger> when, Action what)
        : effect(target), pointer(hand), press(pressedAt), trigger(when), action(what) {}

    void heard(AEffect* from, VstInt32 opcode, VstInt32 index) override {
        if (from != effect.record) return;  // compared, never followed: it may be gone
        switch (opcode) {
            case audioMasterBeginEdit:
                ++begins;
                lastIndex = index;
                break;
            case audioMasterEndEdit: ++ends; return;
            case audioMasterAutomate: ++automates; break;
            case audioMasterIdle: ++idles; break;
            default: return;
        }
        if (fired || effect.closed || !pointer.down()) return;
        const bool dragging = begins > ends;
        if (!trigger) {
            if (opcode == audioMasterBeginEdit) finish();
            return;
        }
        if (dragging && opcode == opcodeOf(*trigger)) {
            finish();
            return;
        }
        if (dragging) nudge();
    }

    bool began() const { return begins > 0; }
    bool firedTrigger() const { return fired; }
    int begins = 0, ends = 0, automates = 0, idles = 0;
    VstInt32 lastIndex = -1;

private:
    static VstInt32 opcodeOf(Trigger t) {
        return t == Trigger::BeginEdit ? audioMasterBeginEdit
               : t == Trigger::Automate ? audioMasterAutomate
                                        : audioMasterIdle;
    }

    void finish() {
        fired = true;
        if (trigger) {
            if (action == Action::CloseEditor)
                effect.dispatch(effEditClose);
            else
                effect.close();
        }
        pointer.release();
    }

    // Up and down, left and right, around the pressed point.
    void nudge() {
        static constexpr Point kOffsets[] = {{12, 12}, {-12, -12}, {24, 24}, {0, 0}, {-24, -24}, {6, 6}};
        if (nudges >= kMaxNudges) {
            pointer.release();  // the trigger is not coming: end the drag
            return;
        }
        const Point offset = kOffsets[nudges++ % std::size(kOffsets)];
        pointer.moveTo(press.x + offset.x, press.y + offset.y);
    }

    RawEffect& effect;
    FakePointer& pointer;
    Point press;
    std::optional<Trigger> trigger;
    Action action;
    bool fired = false;
    int nudges = 0;
};

// The editor's window in a parent of ours, and where a point of it is on the screen.
struct OpenEditor {
    std::uintptr_t window = 0;
    Point origin;  // of the editor's window, in screen coordinates
    EditorSize size;
};

std::optional<OpenEditor> openEditor(RawEffect& effect, ParentWindow& parent) {
    OpenEditor editor;
    editor.size = editorRect(effect.record);
    if (editor.size.sane()) parent.resize(editor.size.width, editor.size.height);
    effect.dispatch(effEditOpen, 0, 0, parent.handle());
    idleEditor(effect.record, parent, 4);
    const std::optional<ChildPlace> place = parent.viewableChild();
    if (!place) return std::nullopt;
    editor.window = place->window;
    editor.origin = {place->x, place->y};
    if (!editor.size.sane()) editor.size = place->size;
    return editor;
}

// One idle of the editor with what the host's loop delivers.
void idleOnce(RawEffect& effect) {
    effect.dispatch(effEditIdle);
    pumpHostMessages();
}

// Presses at a point of the editor's window and idles the editor until the
// drag is over (or the effect is gone).
void drag(RawEffect& effect, ParentWindow& parent, FakePointer& pointer, DragHost& host, Point at) {
    const ListeningHost listening(&host);
    pointer.moveTo(at.x, at.y);
    pointer.press();
    int afterRelease = 0;
    for (int i = 0; i < kMaxDragIdles && !effect.closed; ++i) {
        effect.dispatch(effEditIdle);
        parent.pump();
        if (!pointer.down() && ++afterRelease > 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pointer.release();
    for (int i = 0; i < 3 && !effect.closed; ++i) {
        effect.dispatch(effEditIdle);
        parent.pump();
    }
}

// True when a press at `point` (relative to the editor's window) starts a
// drag the plug-in tells the host about.
bool respondsToDrag(RawEffect& effect, FakePointer& pointer, const OpenEditor& editor, Point point) {
    const Point at{editor.origin.x + point.x, editor.origin.y + point.y};
    DragHost probe(effect, pointer, at, std::nullopt, Action::CloseEditor);
    const ListeningHost listening(&probe);
    pointer.moveTo(at.x, at.y);
    pointer.press();
    idleOnce(effect);
    if (!probe.began()) {
        pointer.release();
        idleOnce(effect);
        return false;
    }
    for (int i = 0; i < 3; ++i) idleOnce(effect);
    return true;
}

// Where a drag starts, found by pressing over the editor's area.
struct DragPoint {
    std::optional<Point> point;  // relative to the editor's window
    int scanned = 0;
};

DragPoint findDragPoint(const Subject& subject, WindowSystem display, FakePointer& pointer) {
    RawEffect effect(subject);
    ParentWindow parent(display);
    DragPoint result;
    const std::optional<OpenEditor> editor = openEditor(effect, parent);
    if (!editor) return result;
    std::vector<bool> visited(static_cast<std::size_t>(editor->size.width * editor->size.height), false);
    const auto deadline = Clock::now() + kScanBudget;
    for (int step : kScanSteps)
        for (int y = step / 2; y < editor->size.height; y += step)
            for (int x = step / 2; x < editor->size.width; x += step) {
                const auto cell = static_cast<std::size_t>(y * editor->size.width + x);
                if (visited[cell]) continue;
                visited[cell] = true;
                if (result.scanned >= kMaxScanPoints || Clock::now() > deadline) goto done;
                ++result.scanned;
                if (respondsToDrag(effect, pointer, *editor, {x, y})) {
                    result.point = Point{x, y};
                    goto done;
                }
            }
done:
    pointer.release();
    effect.dispatch(effEditClose);
    return result;
}

// A drag at the point found, with nothing closed: begin and end must pair.
Verdict plainDrag(const Subject& subject, WindowSystem display, FakePointer& pointer, Point point) {
    RawEffect effect(subject);
    ParentWindow parent(display);
    const std::optional<OpenEditor> editor = openEditor(effect, parent);
    if (!editor) return Verdict::fail("effEditOpen put no viewable window into the host's parent window");
    const Point at{editor->origin.x + point.x, editor->origin.y + point.y};
    // Counts, and moves the pointer a few times before letting go.
    struct Counter : HostListener {
        RawEffect& effect;
        FakePointer& pointer;
        Point at;
        int begins = 0, ends = 0, automates = 0, calls = 0;
        VstInt32 index = -1;
        Counter(RawEffect& e, FakePointer& p, Point a) : effect(e), pointer(p), at(a) {}
        void heard(AEffect* from, VstInt32 opcode, VstInt32 i) override {
            if (from != effect.record) return;
            if (opcode == audioMasterBeginEdit) ++begins, index = i;
            if (opcode == audioMasterEndEdit) ++ends;
            if (opcode == audioMasterAutomate) ++automates;
            if (opcode != audioMasterBeginEdit && opcode != audioMasterAutomate && opcode != audioMasterIdle) return;
            if (!pointer.down()) return;
            // A few moves, then let go.
            if (++calls > 8) return pointer.release();
            pointer.moveTo(at.x + (calls % 2 ? 15 : -15), at.y + (calls % 2 ? 15 : -15));
        }
    } counter(effect, pointer, at);
    {
        const ListeningHost hearing(&counter);
        pointer.moveTo(at.x, at.y);
        pointer.press();
        for (int i = 0; i < kMaxDragIdles; ++i) {
            effect.dispatch(effEditIdle);
            parent.pump();
            if (!pointer.down() && counter.begins == counter.ends) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pointer.release();
        idleEditor(effect.record, parent, 3);
    }
    effect.dispatch(effEditClose);
    if (counter.begins == 0) return Verdict::fail("a drag where one began before sent no audioMasterBeginEdit");
    if (counter.begins != counter.ends)
        return Verdict::fail(std::to_string(counter.begins) + " audioMasterBeginEdit against " +
                             std::to_string(counter.ends) + " audioMasterEndEdit (parameter " +
                             std::to_string(counter.index) + ")");
    return Verdict::pass();
}

Verdict closeDuringDrag(const Subject& subject, WindowSystem display, FakePointer& pointer, Point point, Trigger trigger,
                        Action action) {
    allocwatch::poisonFreedMemory(true);
    RawEffect effect(subject);
    ParentWindow parent(display);
    const std::optional<OpenEditor> editor = openEditor(effect, parent);
    if (!editor) return Verdict::fail("effEditOpen put no viewable window into the host's parent window");
    const Point at{editor->origin.x + point.x, editor->origin.y + point.y};
    DragHost host(effect, pointer, at, trigger, action);
    drag(effect, parent, pointer, host, at);
    const std::string closing = std::string(action == Action::CloseEditor ? "effEditClose" : "effClose") +
                                " from inside " + opcodeName(trigger);
    if (!host.began()) return Verdict::skip("the drag sent no audioMasterBeginEdit this time");
    if (!host.firedTrigger()) return Verdict::skip(std::string("the drag sent no ") + opcodeName(trigger));
    if (host.begins > host.ends)
        return Verdict::fail("audioMasterBeginEdit (parameter " + std::to_string(host.lastIndex) +
                             ") without its audioMasterEndEdit after " + closing);
    if (action == Action::CloseEffect) return Verdict::pass();
    if (const unsigned left = parent.children(false); left > 0)
        return Verdict::fail(closing + " left the editor's window in the parent");
    // The effect lives on: its editor must open again.
    if (!openEditor(effect, parent))
        return Verdict::fail("after " + closing + ", effEditOpen puts no window into the parent");
    effect.dispatch(effEditClose);
    if (parent.children(false) > 0) return Verdict::fail("after " + closing + ", effEditClose leaves a window");
    return Verdict::pass();
}

// The editor opened a second time without a close: in another parent, or
// after its parent was destroyed. A working window must appear in the new one.
Verdict reopen(const Subject& subject, WindowSystem display, FakePointer& pointer, std::optional<Point> point,
               bool destroyFirst) {
    allocwatch::poisonFreedMemory(true);
    RawEffect effect(subject);
    ParentWindow first(display), second(display);
    if (!openEditor(effect, first)) return Verdict::fail("effEditOpen put no viewable window into the parent");
    if (destroyFirst) {
        first.destroy();
        idleEditor(effect.record, second, 4);
    }
    const std::optional<OpenEditor> editor = openEditor(effect, second);
    const std::string when = destroyFirst ? "after its parent window was destroyed" : "while open in another parent";
    if (!editor) {
        effect.dispatch(effEditClose);
        return Verdict::fail("effEditOpen " + when + " put no viewable window into the new parent");
    }
    if (point && !respondsToDrag(effect, pointer, *editor, *point)) {
        effect.dispatch(effEditClose);
        return Verdict::fail("the window effEditOpen put into the new parent " + when +
                             " does not respond to a drag that works in a fresh editor");
    }
    effect.dispatch(effEditClose);
    idleEditor(effect.record, second, 2);
    const unsigned left = second.children(false) + (destroyFirst ? 0 : first.children(false));
    if (left > 0) return Verdict::fail("effEditClose after an effEditOpen " + when + " left " + std::to_string(left) +
                                       " window" + (left == 1 ? "" : "s") + " behind");
    return Verdict::pass();
}

#endif  // MARVEX_HAVE_FAKE_POINTER

}  // namespace

void dragChecks(const Subject& subject, WindowSystem display, Report& report, bool isolate) {
    const std::vector<std::string> names = dragCheckNames();
#ifndef MARVEX_HAVE_FAKE_POINTER
    (void)subject;
    (void)display;
    (void)isolate;
    for (const std::string& name : names) report.record(name, Verdict::skip("marvex was built without XTest"));
#else
    if (!FakePointer::available(display)) {
        for (const std::string& name : names)
            report.record(name, Verdict::skip("the X server has no XTest extension"));
        return;
    }
    DragPoint found;
    report.check(kDragName, [&] {
        FakePointer pointer(nullptr);
        if (!pointer.ready()) return Verdict::skip("cannot open the X display for the pointer");
        found = findDragPoint(subject, display, pointer);
        if (!found.point)
            return Verdict::skip("no press in the editor's window (" + std::to_string(found.scanned) +
                                 " points tried) sent audioMasterBeginEdit");
        return plainDrag(subject, display, pointer, *found.point);
    });
    // In a process of its own (unless the user wants none), with its own X connections.
    auto inChild = [&](const std::function<Verdict(WindowSystem, FakePointer&)>& body) {
        const auto run = [&] {
#ifdef _WIN32
            const WindowSystem own = display;
#else
            Display* own = isolate ? XOpenDisplay(nullptr) : display;
            if (!own) return Verdict::fail("cannot open the X display");
            catchXErrors();
#endif
            FakePointer pointer(nullptr);
            if (!pointer.ready()) return Verdict::skip("cannot open the X display for the pointer");
            return body(own, pointer);
        };
        return isolate ? isolatedCheck(run) : run();
    };
    for (Action action : kActions)
        for (Trigger trigger : kTriggers) {
            const std::string name = closeCheckName(trigger, action);
            if (!found.point) {
                report.record(name, Verdict::skip("no drag found that sends audioMasterBeginEdit"));
                continue;
            }
            report.check(name, [&] {
                return inChild([&](WindowSystem own, FakePointer& pointer) {
                    return closeDuringDrag(subject, own, pointer, *found.point, trigger, action);
                });
            });
        }
    report.check(kReopenName, [&] {
        return inChild([&](WindowSystem own, FakePointer& pointer) { return reopen(subject, own, pointer, found.point, false); });
    });
    report.check(kDeadParentName, [&] {
        return inChild([&](WindowSystem own, FakePointer& pointer) { return reopen(subject, own, pointer, found.point, true); });
    });
#endif
}

#endif  // MARVEX_HAVE_EDITOR_HOST
