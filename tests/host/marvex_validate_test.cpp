// marvex validate through the built program: the delay passes, a well-behaved
// fixture passes, and each planted fault fails the check that names it while
// the rest of the run goes on.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "marvex_runner.h"

namespace {

// Sanitizer builds have no allocation hooks, measure no leaks themselves, and
// turn a crash into a report and an exit status.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class ValidateTest : public ::testing::Test {
protected:
    ScratchDir dir;

    RunResult validate(std::vector<std::string> args) {
        args.insert(args.begin(), "validate");
        return runMarvex(args, dir.path());
    }

    // Runs the fixture and expects exactly the failures whose lines start with `expected`.
    RunResult expectFailures(const char* fixture, const std::vector<std::string>& only,
                             const std::vector<std::string>& expected) {
        std::vector<std::string> args{fixture, "--quick"};
        for (const std::string& group : only) args.insert(args.end(), {"--only", group});
        const RunResult run = validate(args);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        const auto failures = linesStartingWith(run.out, "FAIL  ");
        EXPECT_EQ(failures.size(), expected.size()) << run.out;
        for (const std::string& start : expected) {
            const bool found = std::any_of(failures.begin(), failures.end(),
                                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
            EXPECT_TRUE(found) << "no line starting with '" << start << "' in\n" << joined(failures);
        }
        return run;
    }
};

TEST_F(ValidateTest, TheDelayRunsEveryGroup) {
    const RunResult run = validate({"delay", "--quick"});
    for (const char* group : {"identity", "programs", "parameters", "processing", "automation", "bad audio",
                              "realtime", "instances", "threads"}) {
        const bool skipped = kSanitized && std::string(group) == "realtime";
        EXPECT_FALSE(linesStartingWith(run.out, (skipped ? "SKIP  " : "PASS  ") + std::string(group) + ": ").empty())
            << group << "\n"
            << run.out;
    }
    // Editor checks pass, or say why they cannot run here.
    const auto editor = linesStartingWith(run.out, "SKIP  editor: ");
    EXPECT_TRUE(editor.empty() || editor.size() == 5u) << run.out;
    for (const std::string& line : editor)
        EXPECT_TRUE(line.find(": no editor") != std::string::npos || line.find(": no X display") != std::string::npos ||
                    line.find(": cannot open the X display") != std::string::npos)
            << line;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\nmarvexdelay: \d+ passed, \d+ failed, \d+ skipped\n)")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\ntotal: \d+ passed, \d+ failed, \d+ skipped\n$)")))
        << run.out;
    EXPECT_EQ(run.status, linesStartingWith(run.out, "FAIL").empty() ? 0 : 1) << run.out;
}

TEST_F(ValidateTest, AWellBehavedFixturePassesEverything) {
    const RunResult run = validate({FIXTURE_CLEAN, "--quick"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(linesStartingWith(run.out, "FAIL").empty()) << run.out;
}

TEST_F(ValidateTest, AllocationInProcessIsNamedWithItsCaller) {
    if (kSanitized) GTEST_SKIP() << "no allocation hooks in sanitizer builds";
    const RunResult run = expectFailures(FIXTURE_ALLOC, {"realtime"},
                                         {"FAIL  realtime: no heap calls in processReplacing: ",
                                          "FAIL  realtime: no heap calls in process: "});
    const auto failures = linesStartingWith(run.out, "FAIL  realtime: no heap calls in processReplacing");
    ASSERT_EQ(failures.size(), 1u);
    // The release is counted as well, and the first call is the allocation, traced to the fixture.
    EXPECT_NE(failures[0].find("operator new[]("), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("bytes) from "), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("fixtureProcess"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("marvex_fixture_alloc.so+0x"), std::string::npos) << failures[0];
    EXPECT_FALSE(linesStartingWith(run.out, "PASS  realtime: no heap calls in setParameter").empty()) << run.out;
}

TEST_F(ValidateTest, StickyNanAfterBadInputFailsTheBadAudioCheck) {
    const RunResult run = expectFailures(FIXTURE_NAN, {"bad-audio,processing"},
                                         {"FAIL  bad audio: NaN and infinite input, then normal input: "});
    EXPECT_NE(run.out.find("is NaN"), std::string::npos) << run.out;
}

TEST_F(ValidateTest, AcceptingAProgramIndexOutOfRangeFails) {
    const RunResult run = expectFailures(FIXTURE_PROGRAM, {"programs"},
                                         {"FAIL  programs: out-of-range indices ignored: effSetProgram 2 (of 2 "
                                          "programs) changed the current program to 2"});
    EXPECT_FALSE(linesStartingWith(run.out, "PASS  programs: select by index").empty()) << run.out;
}

TEST_F(ValidateTest, SubnormalOutputIsCaught) {
    const RunResult run = validate({FIXTURE_SUBNORMAL, "--quick", "--only", "processing"});
    EXPECT_EQ(run.status, 1);
    const auto failures = linesStartingWith(run.out, "FAIL  processing: ");
    ASSERT_FALSE(failures.empty()) << run.out;
    for (const std::string& line : failures) EXPECT_NE(line.find("is subnormal"), std::string::npos) << line;
    EXPECT_NE(failures[0].find("silence after noise"), std::string::npos) << failures[0];
}

TEST_F(ValidateTest, ACrashFailsItsCheckAndTheRunGoesOn) {
    // The parameters group crashes in its last check; the programs group runs after it.
    const RunResult run =
        expectFailures(FIXTURE_CRASH, {"parameters,programs"},
                       {kSanitized ? "FAIL  parameters: indices that do not exist: the check process ended with status"
                                   : "FAIL  parameters: indices that do not exist: the plug-in crashed (SIGSEGV)"});
    EXPECT_FALSE(linesStartingWith(run.out, "PASS  programs: ").empty()) << run.out;
    EXPECT_NE(run.out.find("total: 8 passed, 1 failed, 0 skipped"), std::string::npos) << run.out;
}

TEST_F(ValidateTest, EditsLostOnAProgramSwitchFail) {
    const RunResult run = expectFailures(FIXTURE_EDITS, {"programs"},
                                         {"FAIL  programs: edits kept when switching: edits of program 0 lost"});
    EXPECT_NE(run.out.find("parameter 0 'Gain' reads 0.5"), std::string::npos) << run.out;
}

TEST_F(ValidateTest, StateSharedBetweenInstancesIsHeard) {
    // The comparisons of the processing group run one instance at a time, so
    // only the check that runs instances together fails. (The threads group
    // catches it too when the threads happen to overlap, which is not certain.)
    expectFailures(FIXTURE_SHARED, {"processing", "instances"},
                   {"FAIL  instances: side by side with independent outputs: the first instance's output changed"});
}

TEST_F(ValidateTest, ALongParameterNameOverrunsTheHostBuffer) {
    expectFailures(FIXTURE_LONGNAME, {"identity"},
                   {"FAIL  identity: names within their buffers: effGetParamName 1 wrote 17 bytes where 9 fit"});
}

TEST_F(ValidateTest, ALeakPerInstanceIsMeasured) {
    if (kSanitized) GTEST_SKIP() << "sanitizer builds leave leaks to the sanitizer";
    expectFailures(FIXTURE_LEAK, {"instances"},
                   {"FAIL  instances: 100 create/close cycles: heap in use grows by about 4"});
}

TEST_F(ValidateTest, ProcessingModesAndEmptyCallsAreCompared) {
    expectFailures(FIXTURE_ADDING, {"processing"},
                   {"FAIL  processing: replacing and adding: process does not add its output to the buffer"});
    expectFailures(FIXTURE_INPLACE, {"processing"},
                   {"FAIL  processing: in place equals separate buffers: in-place output differs"});
    expectFailures(FIXTURE_ZERO, {"processing"},
                   {"FAIL  processing: 0 and negative frame counts: calls with 0 or negative frame counts changed"});
}

TEST_F(ValidateTest, AHangIsCutOffAndBlamedOnItsCheck) {
    const RunResult run = validate({FIXTURE_HANG, "--quick", "--timeout", "1", "--only", "processing,programs"});
    EXPECT_EQ(run.status, 1);
    const auto failures = linesStartingWith(run.out, "FAIL  ");
    ASSERT_EQ(failures.size(), 1u) << run.out;
    EXPECT_TRUE(failures[0].rfind("FAIL  processing: 22050 Hz", 0) == 0) << failures[0];
    EXPECT_NE(failures[0].find("did not finish within 1 s"), std::string::npos) << failures[0];
    EXPECT_EQ(linesStartingWith(run.out, "PASS  programs: ").size(), 5u) << run.out;
}

TEST_F(ValidateTest, SeveralPluginsSideBySideAndOneMissing) {
    const RunResult run = validate({FIXTURE_CLEAN, "no-such-plugin", "delay", "--quick", "--only", "identity",
                                    "--only", "instances"});
    EXPECT_EQ(run.status, 1) << run.out;
    const auto failures = linesStartingWith(run.out, "FAIL  ");
    ASSERT_EQ(failures.size(), 1u) << run.out;
    EXPECT_NE(failures[0].find("no-such-plugin"), std::string::npos) << failures[0];
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\nmarvex_fixture_clean: 11 passed, 0 failed, 0 skipped\n)")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\nmarvexdelay: 11 passed, 0 failed, 0 skipped\n)")))
        << run.out;
    EXPECT_NE(run.out.find("\ntotal: 22 passed, 1 failed, 0 skipped\n"), std::string::npos) << run.out;
}

TEST_F(ValidateTest, CommandLineMistakes) {
    const RunResult noPlugin = validate({});
    EXPECT_EQ(noPlugin.status, 2);
    const RunResult badGroup = validate({"delay", "--only", "identity,sound"});
    EXPECT_EQ(badGroup.status, 2);
    EXPECT_NE(badGroup.err.find("'sound'"), std::string::npos) << badGroup.err;
    const RunResult help = runMarvex({"help", "validate"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: marvex validate"), std::string::npos);
}

}  // namespace
