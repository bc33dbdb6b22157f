// marvex validate: drives VST 2.x plug-ins the way a careful, demanding host
// does and reports one line per check. The checks come in groups; each group
// runs in a child process of its own (unless --no-fork), so a plug-in that
// crashes or hangs fails the check it was in and the run goes on.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ValidateOptions {
    bool quick = false;   // trimmed rate x block-size matrix and durations
    bool fork = true;     // each group in a child process
    bool strict = false;  // warnings fail the run too
    std::vector<std::string> groups;  // empty: all
    double groupTimeoutSeconds = 300.0;

    // Seconds of audio (or of thread activity) for a check: `full` normally,
    // `quick` under --quick.
    double seconds(double full, double quickSeconds) const { return quick ? quickSeconds : full; }
    int count(int full, int quickCount) const { return quick ? quickCount : full; }
};

// FAIL is for faults: crashes, memory or protocol violations, non-finite or
// wrong output, heap calls on the audio thread, broken state. WARN is for
// quality a host or user notices but that breaks nothing: subnormal output,
// missing texts, texts cut to their buffer, only the deprecated process.
struct Verdict {
    enum class Kind { Pass, Warn, Fail, Skip };
    Kind kind = Kind::Pass;
    std::string text;

    static Verdict pass() { return {}; }
    static Verdict warn(std::string reason) { return {Kind::Warn, std::move(reason)}; }
    static Verdict fail(std::string reason) { return {Kind::Fail, std::move(reason)}; }
    static Verdict skip(std::string why) { return {Kind::Skip, std::move(why)}; }
    // Pass when `problem` is empty, else a failure with it as the reason.
    static Verdict failIf(std::string problem) { return problem.empty() ? pass() : fail(std::move(problem)); }
    static Verdict warnIf(std::string problem) { return problem.empty() ? pass() : warn(std::move(problem)); }
    bool failed() const { return kind == Kind::Fail; }
};

// A quality problem found deep inside a check (e.g. by the output scan): the
// check that is running reports WARN with the first one noted, unless it
// fails. Any thread may note.
void noteWarning(const std::string& problem);

// Formats check results as report lines and hands them to a sink.
class Report {
public:
    // `begin` announces a check before it runs (so a crash can be blamed on it);
    // `line` receives each finished "PASS  ...", "WARN  ...", "FAIL  ...",
    // "SKIP  ..." line.
    struct Sink {
        std::function<void(const std::string& check)> begin;
        std::function<void(const std::string& line)> line;
    };
    explicit Report(Sink sink) : out(std::move(sink)) {}

    // Runs one check; an exception from it is the check's failure.
    void check(const std::string& name, const std::function<Verdict()>& body);
    void record(const std::string& name, const Verdict& verdict);

    static std::string format(const std::string& name, const Verdict& verdict);

private:
    Sink out;
};

// Counts report lines by their prefix.
struct Tally {
    int passed = 0, warned = 0, failed = 0, skipped = 0;
    void add(const std::string& line);
    void add(const Tally& other);
    std::string summary() const;  // "N passed, N warned, N failed, N skipped"
};

struct GroupContext {
    const ValidateOptions& options;
    const std::string& path;                  // the plug-in under validation
    const std::vector<std::string>& allPaths;  // every plug-in of this run, this one included
    Report& report;
};

struct CheckGroup {
    const char* name;
    void (*run)(GroupContext&);
};

// Ends the group as unloadable (after it recorded why): the rest of that
// plug-in's groups are skipped.
[[noreturn]] void throwUnloadable();

// The groups, one function each (check_*.cpp).
void identityChecks(GroupContext& ctx);
void programChecks(GroupContext& ctx);
void parameterChecks(GroupContext& ctx);
void processingChecks(GroupContext& ctx);
void automationChecks(GroupContext& ctx);
void badAudioChecks(GroupContext& ctx);
void realtimeChecks(GroupContext& ctx);
void instanceChecks(GroupContext& ctx);
void threadChecks(GroupContext& ctx);
void extremeChecks(GroupContext& ctx);
void editorChecks(GroupContext& ctx);
