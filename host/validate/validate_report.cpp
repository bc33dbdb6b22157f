#include <cstdio>
#include <exception>
#include <new>

#include "validate.h"

namespace {

// Reasons may quote plug-in texts: one line, no control characters.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) out += (static_cast<unsigned char>(c) < 32 || c == 127) ? ' ' : c;
    return out;
}

}  // namespace

std::string Report::format(const std::string& name, const Verdict& verdict) {
    switch (verdict.kind) {
        case Verdict::Kind::Pass: return "PASS  " + name;
        case Verdict::Kind::Fail: return "FAIL  " + name + ": " + oneLine(verdict.text);
        case Verdict::Kind::Skip: return "SKIP  " + name + ": " + oneLine(verdict.text);
    }
    return {};
}

void Report::check(const std::string& name, const std::function<Verdict()>& body) {
    if (out.begin) out.begin(name);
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
    record(name, verdict);
}

void Report::record(const std::string& name, const Verdict& verdict) {
    if (out.line) out.line(format(name, verdict));
}

void Tally::add(const std::string& line) {
    if (line.rfind("PASS  ", 0) == 0) ++passed;
    else if (line.rfind("FAIL  ", 0) == 0) ++failed;
    else if (line.rfind("SKIP  ", 0) == 0) ++skipped;
}

void Tally::add(const Tally& other) {
    passed += other.passed;
    failed += other.failed;
    skipped += other.skipped;
}

std::string Tally::summary() const {
    return std::to_string(passed) + " passed, " + std::to_string(failed) + " failed, " + std::to_string(skipped) +
           " skipped";
}
