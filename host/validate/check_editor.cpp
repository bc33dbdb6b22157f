// editor: the requests a host makes around a plug-in's window. The parent is a
// plain X11 window of ours (the plug-in's id for it is the X window id), or on
// Windows a top-level window of ours (its HWND).
#include <cstdlib>
#include <string>
#include <vector>

#include "editor_host.h"
#include "validate.h"
#include "validate_support.h"

#ifdef MARVEX_HAVE_EDITOR_HOST
#include <chrono>
#include <thread>
#endif

namespace {

// Names come in the order runAll reports them: names[0] to names[4] are the five checks in this
// file, then the drag checks follow. With cycles 20, the fifth reads "editor: 20 open/close
// cycles".
std::vector<std::string> checkNames(int cycles) {
    std::vector<std::string> names = {
        "editor: effEditGetRect", "editor: open, idle and close (cold)", "editor: open, idle and close (warm)",
        "editor: open while another thread processes", "editor: " + std::to_string(cycles) + " open/close cycles"};
    // The drag names are appended here so that skipAll can mark every editor check skipped at once
    // when there is no editor or no display.
    for (const std::string& name : dragCheckNames()) names.push_back(name);
    return names;
}

void skipAll(Report& report, const std::vector<std::string>& names, const std::string& why) {
    for (const std::string& name : names) report.record(name, Verdict::skip(why));
}

#ifdef MARVEX_HAVE_EDITOR_HOST

// Opens the editor in the parent, idles it (moving parameters when asked),
// closes it and checks it left nothing behind.
std::string session(const Instance& instance, ParentWindow& parent, int idles, bool moveParameters) {
    // The error count is taken first, so that only window errors raised during this session make
    // it fail.
    const int errorsBefore = windowErrorCount();
    const EditorSize size = editorRect(instance.record());
    // The parent is resized only for a sane rect; otherwise it keeps its current size.
    if (size.sane()) parent.resize(size.width, size.height);
    if (instance->dispatch(effEditOpen, 0, 0, parent.handle()) == 0) return "effEditOpen answered 0";
    // The idles are split around the child-window check. With idles 20 this gives 10 before and 10
    // after; with idles 1 it gives 0 before and 1 after.
    idleEditor(instance.record(), parent, idles / 2);
    if (parent.children(true) == 0) {
        // The editor is closed even on this failure, so a later session on the same instance
        // starts from a closed editor.
        instance->dispatch(effEditClose);
        return "effEditOpen put no window into the host's parent window";
    }
    if (moveParameters)
        for (int k = 0; k < instance->numParams(); ++k) instance->setParameter(k, k % 2 ? 0.2f : 0.8f);
    idleEditor(instance.record(), parent, idles - idles / 2);
    instance->dispatch(effEditClose);
    // After the close the parent must hold nothing. For example, two leftovers give "effEditClose
    // left 2 windows in the parent".
    if (const unsigned left = parent.children(false); left > 0)
        return "effEditClose left " + std::to_string(left) + " window" + (left == 1 ? "" : "s") + " in the parent";
    if (windowErrorCount() > errorsBefore) return "X error: " + firstWindowError();
    // An empty string means the session passed; callers turn it into a verdict with
    // Verdict::failIf.
    return {};
}

Verdict getRect(const Subject& subject, ParentWindow& parent) {
    Instance instance(subject);
    instance.open();
    // The rect before opening may have zero width. It fails only when its width is nonzero and the
    // rect is not sane.
    const EditorSize before = editorRect(instance.record());
    if (instance->dispatch(effEditOpen, 0, 0, parent.handle()) == 0) return Verdict::fail("effEditOpen answered 0");
    const EditorSize after = editorRect(instance.record());
    // The editor is closed before the rect is judged, so neither failing return below leaves it
    // open.
    instance->dispatch(effEditClose);
    if (!after.sane()) return Verdict::fail("with the editor open effEditGetRect gives " + after.text());
    if (before.width != 0 && !before.sane()) return Verdict::fail("before opening effEditGetRect gives " + before.text());
    return Verdict::pass();
}

Verdict cold(const Subject& subject, ParentWindow& parent) {
    Instance instance(subject);
    instance.open();
    return Verdict::failIf(session(instance, parent, 20, false));
}

Verdict warm(const Subject& subject, ParentWindow& parent) {
    Instance instance(subject);
    instance.start(44100.0f, 512);
    Buffers buffers(instance.inputs(), instance.outputs(), 512);
    SignalSource source;
    // One second of noise (44100 samples in blocks of 512) is processed before the first session.
    // Then 4096 more samples run before a longer session that moves parameters, and only if the
    // first session found nothing.
    run(instance, buffers, source, Signal::Noise, 44100, 512, preferredMode(instance));
    std::string problem = session(instance, parent, 10, false);
    if (problem.empty()) {
        run(instance, buffers, source, Signal::Noise, 4096, 512, preferredMode(instance));
        problem = session(instance, parent, 20, true);
    }
    instance->dispatch(effEditClose);  // a second close must be harmless
    return Verdict::failIf(problem);
}

Verdict whileProcessing(const Subject& subject, ParentWindow& parent) {
    Instance instance(subject);
    instance.start(44100.0f, 256);
    std::string problem;
    {
        // Audio runs on its own thread in blocks of 256 while up to five sessions run here,
        // stopping at the first problem. The thread is stopped before its problem is read, and a
        // session problem takes precedence.
        AudioThread audio(instance, 256);
        for (int i = 0; i < 5 && problem.empty(); ++i) problem = session(instance, parent, 20, true);
        audio.stop();
        if (problem.empty()) problem = audio.problem();
    }
    return Verdict::failIf(problem);
}

Verdict cycles(const Subject& subject, ParentWindow& parent, int count) {
    Instance instance(subject);
    instance.start(44100.0f, 512);
    for (int i = 0; i < count; ++i) {
        // Each cycle idles just once; a failure is reported with its zero-based cycle index.
        const std::string problem = session(instance, parent, 1, false);
        if (!problem.empty()) return Verdict::fail("cycle " + std::to_string(i) + ": " + problem);
    }
    return Verdict::pass();
}

void runAll(const Subject& subject, WindowSystem system, Report& report, const std::vector<std::string>& names,
            int cycleCount, bool isolate) {
    {
        // One parent window is shared by these five checks and destroyed at the end of the block,
        // before the drag checks run.
        ParentWindow parent(system);
        report.check(names[0], [&] { return getRect(subject, parent); });
        report.check(names[1], [&] { return cold(subject, parent); });
        report.check(names[2], [&] { return warm(subject, parent); });
        report.check(names[3], [&] { return whileProcessing(subject, parent); });
        report.check(names[4], [&] { return cycles(subject, parent, cycleCount); });
    }
    dragChecks(subject, system, report, isolate);
}

#endif  // MARVEX_HAVE_EDITOR_HOST

}  // namespace

void editorChecks(GroupContext& ctx) {
    Report& report = ctx.report;
#ifdef MARVEX_HAVE_X11
    XInitThreads();  // before any other Xlib call in this process; editors may use Xlib on their own threads
#endif
    // cycleCount feeds both the fifth check's name and its loop, so the names are built from it.
    const int cycleCount = ctx.options.count(100, 20);
    const std::vector<std::string> names = checkNames(cycleCount);
    const Subject subject(ctx.path);
    {
        // The probe is opened only to read its flags and is released at the end of this block,
        // before any check runs.
        const Instance probe(subject);
        if (!(probe->flags() & effFlagsHasEditor)) return skipAll(report, names, "no editor");
    }
#if defined(_WIN32)
    // Windows needs no display connection, so runAll gets nullptr as its window system.
    runAll(subject, nullptr, report, names, cycleCount, ctx.options.fork);
#elif !defined(MARVEX_HAVE_X11)
    skipAll(report, names, "marvex was built without X11");
#else
    const char* name = std::getenv("DISPLAY");
    // An unset or empty DISPLAY skips every check before XOpenDisplay is tried.
    if (!name || !*name) return skipAll(report, names, "no X display ($DISPLAY is not set)");
    Display* display = XOpenDisplay(nullptr);
    if (!display) return skipAll(report, names, std::string("cannot open the X display ") + name);
    // X errors are caught from here on. The display is closed only after all checks, the drag
    // checks included, have finished.
    catchXErrors();
    runAll(subject, display, report, names, cycleCount, ctx.options.fork);
    XCloseDisplay(display);
#endif
}
