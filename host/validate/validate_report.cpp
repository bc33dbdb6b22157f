/*
 * Turns verdicts into report lines and counts them. Report::check drops warnings left from before,
 * runs the body, and turns exceptions into failures and a pass with noted warnings into a warning.
 * It then hands the formatted line to the sink. Tally recognises the same prefixes that format
 * writes. Noted warnings live in process-wide state under a mutex, so noteWarning from any thread
 * reaches whichever check is running.
 */
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>

#include "validate.h"

namespace {

// The first quality problem noted during the running check.
std::mutex warningLock;
std::string firstWarning;
int warningCount = 0;

std::pair<std::string, int> takeWarnings() {
    const std::lock_guard<std::mutex> lock(warningLock);
    // The moved-from string is cleared so the next note starts from a known empty string.
    std::pair<std::string, int> taken{std::move(firstWarning), warningCount};
    firstWarning.clear();
    warningCount = 0;
    return taken;
}

// Reasons may quote plug-in texts: one line, no control characters.
std::string oneLine(const std::string& text) {
    std::string out;
    // Control bytes and DEL become spaces so a quoted plug-in text can't break the line. Bytes of
    // 128 and above pass through, so UTF-8 survives.
    for (char c : text) out += (static_cast<unsigned char>(c) < 32 || c == 127) ? ' ' : c;
    return out;
}

}  // namespace

std::string Report::format(const std::string& name, const Verdict& verdict) {
    switch (verdict.kind) {
        case Verdict::Kind::Pass: return "PASS  " + name;
        case Verdict::Kind::Warn: return "WARN  " + name + ": " + oneLine(verdict.text);
        case Verdict::Kind::Fail: return "FAIL  " + name + ": " + oneLine(verdict.text);
        case Verdict::Kind::Skip: return "SKIP  " + name + ": " + oneLine(verdict.text);
    }
    // Reached only for a kind outside the enum, such as one parsed from a child's message. It
    // yields an empty line, which Tally counts under no heading.
    return {};
}

void noteWarning(const std::string& problem) {
    const std::lock_guard<std::mutex> lock(warningLock);
    // Only the first problem's text is kept; later ones only raise the count.
    if (warningCount++ == 0) firstWarning = problem;
}

void Report::check(const std::string& name, const std::function<Verdict()>& body) {
    if (out.begin) out.begin(name);
    // Discards anything noted before this check began, so it isn't charged to this check.
    takeWarnings();
    Verdict verdict;
    try {
        verdict = body();
    } catch (const std::bad_alloc&) {
        verdict = Verdict::fail("out of memory");
    } catch (const std::exception& e) {
        verdict = Verdict::fail(e.what());
    } catch (...) {
        verdict = Verdict::fail("unexpected exception");
    }
    const auto [warning, count] = takeWarnings();
    // Only a pass becomes a warning; fail, skip and warn keep their own reasons. For example,
    // three notes give "first (and 2 more)".
    if (verdict.kind == Verdict::Kind::Pass && count > 0)
        verdict = Verdict::warn(count == 1 ? warning
                                           : warning + " (and " + std::to_string(count - 1) + " more)");
    record(name, verdict);
}

void Report::record(const std::string& name, const Verdict& verdict) {
    if (out.line) out.line(format(name, verdict));
}

void Tally::add(const std::string& line) {
    // rfind from position 0 tests for a prefix.
    if (line.rfind("PASS  ", 0) == 0) ++passed;
    else if (line.rfind("WARN  ", 0) == 0) ++warned;
    else if (line.rfind("FAIL  ", 0) == 0) ++failed;
    else if (line.rfind("SKIP  ", 0) == 0) ++skipped;
}

void Tally::add(const Tally& other) {
    passed += other.passed;
    warned += other.warned;
    failed += other.failed;
    skipped += other.skipped;
}

std::string Tally::summary() const {
    return std::to_string(passed) + " passed, " + std::to_string(warned) + " warned, " + std::to_string(failed) + " failed, " + std::to_string(skipped) +
           " skipped";
}
