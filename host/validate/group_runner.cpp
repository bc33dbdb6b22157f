// What both group runners share: the checks' side of the protocol, the
// parent's reading of it and of the plug-in's output, and the in-process run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "group_protocol.h"

namespace {

constexpr std::size_t kOutputShown = 3;         // plug-in output lines shown after a sound group
constexpr std::size_t kOutputShownOnFault = 20;  // ... and after one whose process failed

// Thrown by a group whose plug-in cannot be loaded at all.
struct Unloadable {};

}  // namespace

// Unloadable returns true with nothing recorded; any other std::exception becomes a FAIL under the
// group's name, and the group still counts as loaded.
bool runChecks(const CheckGroup& group, GroupContext& ctx) {
    try {
        group.run(ctx);
    } catch (const Unloadable&) {
        return true;
    } catch (const std::exception& e) {
        ctx.report.record(std::string(group.name), Verdict::fail(std::string("validator error: ") + e.what()));
    }
    return false;
}

void runGroupChecks(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                    const std::vector<std::string>& all, const std::function<void(const std::string&)>& send) {
    // Each check's start goes out as "B name" and each report line as "R line", one message per
    // line, as ChildWatch::take expects.
    Report report({[&](const std::string& check) { send(kBegin + check + "\n"); },
                   [&](const std::string& line) { send(kResult + line + "\n"); }});
    GroupContext ctx{options, path, all, report};
    const bool unloadable = runChecks(group, ctx);
    // Sent only after runChecks returns, so the parent sees "E" only when the child got through
    // the whole group.
    send(std::string(kEnd) + (unloadable ? kUnloadable : "done") + "\n");
}

void ChildWatch::receive(const char* data, std::size_t size, const LinePrinter& print, Tally& tally) {
    pending.append(data, size);
    // Only whole lines are taken; an unterminated tail waits in pending, so chunks "R a\nB " and
    // "x\n" give "R a", then "B x".
    for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
        take(pending.substr(0, eol), print, tally);
        pending.erase(0, eol + 1);
    }
}

void ChildWatch::take(const std::string& line, const LinePrinter& print, Tally& tally) {
    // rfind at position 0 is a starts-with test; substr(2) drops the two-character prefix. Lines
    // with no known prefix are ignored.
    if (line.rfind(kBegin, 0) == 0) {
        current = line.substr(2);
        currentDone = false;
    } else if (line.rfind(kResult, 0) == 0) {
        print(line.substr(2));
        tally.add(line.substr(2));
        // A result closes the running check, so a later failure is laid on the group rather than
        // on this check.
        currentDone = true;
    } else if (line.rfind(kEnd, 0) == 0) {
        ended = true;
        unloadable = line.substr(2) == kUnloadable;
    }
}

void finishGroup(const CheckGroup& group, const ChildWatch& watch, const OutputDigest& digest, std::string problem,
                 GroupOutcome& outcome, const LinePrinter& print) {
    // With a clean exit the messages decide: a missing end message, an unloadable plug-in, or no
    // counted result at all.
    if (problem.empty()) {
        if (!watch.ended)
            problem = "the check process ended with status 0 before the group finished (the plug-in called exit, or "
                      "closed the validator's pipe)";
        else if (watch.unloadable)
            outcome.unloadable = true;
        else if (outcome.tally.passed + outcome.tally.warned + outcome.tally.failed + outcome.tally.skipped == 0)
            problem = "the group reported no checks";
    }
    if (!problem.empty()) {
        // A check that began and never reported takes the FAIL; otherwise the group's name does,
        // with " after its checks" added.
        const std::string line =
            !watch.currentDone ? Report::format(watch.current, Verdict::fail(problem))
                               : Report::format(std::string(group.name), Verdict::fail(problem + " after its checks"));
        print(line);
        outcome.tally.add(line);
    }
    for (const std::string& line : digest.summary(group.name, problem.empty() ? kOutputShown : kOutputShownOnFault))
        print(line);
}

[[noreturn]] void throwUnloadable() { throw Unloadable{}; }

void OutputDigest::add(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            ++complete;
            // Only the first `keep` lines are stored; later ones are just counted.
            if (first.size() < keep) first.push_back(current);
            current.clear();
            partial = false;
            continue;
        }
        partial = true;
        if (first.size() < keep && current.size() < kMaxLineLength)
            current += (static_cast<unsigned char>(c) < 32 || c == 127) ? ' ' : c;
    }
}

std::vector<std::string> OutputDigest::summary(const std::string& group, std::size_t show) const {
    std::vector<std::string> out;
    const long count = lines();
    if (count == 0) return out;
    std::vector<std::string> shown(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(std::min(show, first.size())));
    // The unterminated tail is shown only while fewer than `keep` lines are stored, as only then
    // was it collected.
    if (partial && shown.size() < show && first.size() < keep) shown.push_back(current);
    std::string head = "  plug-in output during " + group + ": " + std::to_string(count) + " line" +
                       (count == 1 ? "" : "s") + " on stdout and stderr";
    // For example, 25 lines with show 3 gives "25 lines on stdout and stderr, the first 3:".
    if (shown.size() < static_cast<std::size_t>(count))
        head += ", the first " + std::to_string(shown.size());
    out.push_back(head + ":");
    for (const std::string& line : shown) out.push_back("  | " + line);
    return out;
}

namespace {

// For a plug-in that ends the process from inside a check run in-process.
const LinePrinter* exitPrinter = nullptr;
std::string runningCheck;

// exitPrinter is set only while runChecks runs in runGroupInProcess, so a normal exit later prints
// nothing; _Exit(1) skips the remaining exit handlers and sets status 1.
void reportUnexpectedExit() {
    if (!exitPrinter) return;
    const std::string name = runningCheck.empty() ? std::string("validate") : runningCheck;
    (*exitPrinter)(Report::format(name, Verdict::fail("the plug-in ended the process (exit) during this check")));
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

GroupOutcome runGroupInProcess(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                               const std::vector<std::string>& all, const LinePrinter& print) {
    // The static makes the handler register once per process, however many groups run.
    static const bool registered = std::atexit(reportUnexpectedExit) == 0;
    (void)registered;
    GroupOutcome outcome;
    // The begin callback only records the check's name for the exit handler.
    Report report({[](const std::string& check) { runningCheck = check; },
                   [&](const std::string& line) {
                       print(line);
                       outcome.tally.add(line);
                   }});
    GroupContext ctx{options, path, all, report};
    exitPrinter = &print;
    // Set before any check begins, so an exit while the plug-in loads is laid on the group.
    runningCheck = group.name;
    outcome.unloadable = runChecks(group, ctx);
    exitPrinter = nullptr;
    return outcome;
}
