// marvex validate through the built program: the delay passes, a well-behaved
// fixture passes, and each planted fault fails the check that names it while
// the rest of the run goes on.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "marvex_runner.h"
#include "xvfb_server.h"

namespace {

// Sanitizer builds have no allocation hooks, measure no leaks themselves, and
// turn a crash into a report and an exit status.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// This branch also counts the undefined-behaviour sanitizer, which the first test does not look
// for.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
// A compiler with neither the GCC macros nor __has_feature is treated as unsanitized.
constexpr bool kSanitized = false;
#endif

// Keeps the lines that begin with prefix; rfind(prefix, 0) == 0 is a starts-with test. getline
// strips the '\n' and still yields a last line that has none. An empty prefix matches every line.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// Rebuilds newline-terminated text from lines, used only in failure messages.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Google Test builds a new fixture for each test, so every test gets its own scratch folder as
// marvex's working directory.
class ValidateTest : public ::testing::Test {
protected:
    // The working directory for every run: runMarvex's .stdout and .stderr go here, and
    // MalformedElfTest writes its altered copies here.
    ScratchDir dir;

    // Without a display, whatever the caller has: the editor checks drag the
    // pointer, so they run only on an X server of the test's own.
    RunResult validate(std::vector<std::string> args, const std::string& display = "") {
        // Every call goes through the validate subcommand. Arguments are passed by value, so the
        // caller's vector is left unchanged.
        args.insert(args.begin(), "validate");
        // "DISPLAY=" plus the given name replaces the caller's DISPLAY, even when the name is
        // empty. MARVEX_PLUGIN_PATH is never passed, because runMarvex drops it and this env does
        // not set it.
        return runMarvex(args, dir.path(), {"DISPLAY=" + display});
    }

    // Runs the fixture and expects exactly the failures whose lines start with `expected`.
    RunResult expectFailures(const char* fixture, const std::vector<std::string>& only,
                             const std::vector<std::string>& expected) {
        // --quick is always added. Each entry of only gets its own --only flag: {"processing",
        // "instances"} becomes --only processing --only instances. An entry may itself be
        // comma-joined, as in "bad-audio,processing".
        std::vector<std::string> args{fixture, "--quick"};
        for (const std::string& group : only) args.insert(args.end(), {"--only", group});
        const RunResult run = validate(args);
        // Status 1 is expected whenever a fixture has a planted fault.
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        const auto failures = linesStartingWith(run.out, "FAIL  ");
        // Comparing counts catches any failure beyond the expected ones. The loop below then
        // requires each expected start to begin some failure line.
        EXPECT_EQ(failures.size(), expected.size()) << run.out;
        for (const std::string& start : expected) {
            const bool found = std::any_of(failures.begin(), failures.end(),
                                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
            EXPECT_TRUE(found) << "no line starting with '" << start << "' in\n" << joined(failures);
        }
        // The run is returned so callers can check details beyond the failure lines.
        return run;
    }
};

// The built-in plug-in is named "delay" and reports as "marvexdelay". Every group must print at
// least one line with the expected status.
TEST_F(ValidateTest, TheDelayRunsEveryGroup) {
    const RunResult run = validate({"delay", "--quick"});
    for (const char* group : {"identity", "programs", "parameters", "processing", "automation", "bad audio",
                              "extremes", "realtime", "instances", "threads"}) {
        // In sanitizer builds the realtime group is expected as SKIP, since it relies on
        // allocation hooks.
        const bool skipped = kSanitized && std::string(group) == "realtime";
        EXPECT_FALSE(linesStartingWith(run.out, (skipped ? "SKIP  " : "PASS  ") + std::string(group) + ": ").empty())
            << group << "\n"
            << run.out;
    }
    // Editor checks pass, or say why they cannot run here.
    const auto editor = linesStartingWith(run.out, "SKIP  editor: ");
    // There are 14 editor checks. Each is skipped because validate passes an empty DISPLAY.
    EXPECT_EQ(editor.size(), 14u) << run.out;
    for (const std::string& line : editor) EXPECT_NE(line.find(": no X display"), std::string::npos) << line;
    // The per-plugin summary line, then the total line. The total is anchored with $ as the very
    // end of the output.
    EXPECT_TRUE(std::regex_search(run.out,
                                  std::regex(R"(\nmarvexdelay: \d+ passed, \d+ warned, \d+ failed, \d+ skipped\n)")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\ntotal: \d+ passed, \d+ warned, \d+ failed, \d+ skipped\n$)")))
        << run.out;
    // The status is not required to be 0 here, only to agree with whether any FAIL line was
    // printed.
    EXPECT_EQ(run.status, linesStartingWith(run.out, "FAIL").empty() ? 0 : 1) << run.out;
}

TEST_F(ValidateTest, AWellBehavedFixturePassesEverything) {
    const RunResult run = validate({FIXTURE_CLEAN, "--quick"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(linesStartingWith(run.out, "FAIL").empty()) << run.out;
}

// The fixture allocates while processing. Both processReplacing and process must fail, while
// setParameter passes, so only audio calls are flagged.
TEST_F(ValidateTest, AllocationInProcessIsNamedWithItsCaller) {
    if (kSanitized) GTEST_SKIP() << "no allocation hooks in sanitizer builds";
    const RunResult run = expectFailures(FIXTURE_ALLOC, {"realtime"},
                                         {"FAIL  realtime: no heap calls in processReplacing: ",
                                          "FAIL  realtime: no heap calls in process: "});
    // ASSERT first, so failures[0] below exists.
    const auto failures = linesStartingWith(run.out, "FAIL  realtime: no heap calls in processReplacing");
    ASSERT_EQ(failures.size(), 1u);
    // The release is counted as well, and the first call is the allocation, traced to the fixture.
    EXPECT_NE(failures[0].find("operator new[]("), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("bytes) from "), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("fixtureProcess"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("marvex_fixture_alloc.so+0x"), std::string::npos) << failures[0];
    EXPECT_FALSE(linesStartingWith(run.out, "PASS  realtime: no heap calls in setParameter").empty()) << run.out;
}

// One comma-joined --only value runs two groups, and the processing group must not fail even
// though this fixture's output goes NaN.
TEST_F(ValidateTest, StickyNanAfterBadInputFailsTheBadAudioCheck) {
    const RunResult run = expectFailures(FIXTURE_NAN, {"bad-audio,processing"},
                                         {"FAIL  bad audio: NaN and infinite input, then normal input: "});
    EXPECT_NE(run.out.find("is NaN"), std::string::npos) << run.out;
}

// With 2 programs the valid indices are 0 and 1. The fixture accepts index 2, which fails, while
// ordinary selection still passes.
TEST_F(ValidateTest, AcceptingAProgramIndexOutOfRangeFails) {
    const RunResult run = expectFailures(FIXTURE_PROGRAM, {"programs"},
                                         {"FAIL  programs: out-of-range indices ignored: effSetProgram 2 (of 2 "
                                          "programs) changed the current program to 2"});
    EXPECT_FALSE(linesStartingWith(run.out, "PASS  programs: select by index").empty()) << run.out;
}

// Without --strict, warnings leave status 0 and no FAIL lines. The first warning must come from
// the silence-after-noise check, and every warning must mention a subnormal value.
TEST_F(ValidateTest, SubnormalOutputWarnsAndFailsOnlyWhenStrict) {
    const RunResult run = validate({FIXTURE_SUBNORMAL, "--quick", "--only", "processing"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(linesStartingWith(run.out, "FAIL").empty()) << run.out;
    const auto warnings = linesStartingWith(run.out, "WARN  processing: ");
    ASSERT_FALSE(warnings.empty()) << run.out;
    for (const std::string& line : warnings) EXPECT_NE(line.find("is subnormal"), std::string::npos) << line;
    EXPECT_NE(warnings[0].find("silence after noise"), std::string::npos) << warnings[0];
    // With --strict the same warnings turn the status to 1, and the report says why.
    const RunResult strict = validate({FIXTURE_SUBNORMAL, "--quick", "--strict", "--only", "processing"});
    EXPECT_EQ(strict.status, 1) << strict.out;
    EXPECT_NE(strict.out.find("warnings fail the run"), std::string::npos) << strict.out;
}

// Exactly three warnings are expected, one per group, as the total line's "3 warned, 0 failed"
// requires.
TEST_F(ValidateTest, QualityProblemsWarnAndInterfaceLimitsHold) {
    const RunResult run = validate({FIXTURE_WARNINGS, "--quick", "--only", "identity,parameters,processing"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(linesStartingWith(run.out, "FAIL").empty()) << run.out;
    // A 63-character product string with its terminator is within the interface: cut short, perhaps, not a fault.
    EXPECT_FALSE(linesStartingWith(run.out, "WARN  identity: names within their buffers: effGetProductString fills its "
                                            "64-byte buffer")
                     .empty())
        << run.out;
    EXPECT_FALSE(linesStartingWith(run.out, "WARN  parameters: texts for the host: parameter 1 'Smooth' shows no value")
                     .empty())
        << run.out;
    EXPECT_FALSE(linesStartingWith(run.out, "WARN  processing: replacing and adding: only the deprecated accumulating")
                     .empty())
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\ntotal: \d+ passed, 3 warned, 0 failed, \d+ skipped\n)")))
        << run.out;
    // The identity group alone still warns about the product string, so --strict fails on that one
    // warning.
    EXPECT_EQ(validate({FIXTURE_WARNINGS, "--quick", "--strict", "--only", "identity"}).status, 1);
    // A fixture that warns about nothing passes under --strict, so strictness alone does not fail
    // a run.
    EXPECT_EQ(validate({FIXTURE_CLEAN, "--quick", "--strict", "--only", "identity,parameters,processing"}).status, 0);
}

// Under a sanitizer, the crash becomes a report and an exit status instead of a signal, so the
// expected text differs.
TEST_F(ValidateTest, ACrashFailsItsCheckAndTheRunGoesOn) {
    // The parameters group crashes in its last check; the programs group runs after it.
    const RunResult run =
        expectFailures(FIXTURE_CRASH, {"parameters,programs"},
                       {kSanitized ? "FAIL  parameters: indices that do not exist: the check process ended with status"
                                   : "FAIL  parameters: indices that do not exist: the plug-in crashed (SIGSEGV)"});
    EXPECT_FALSE(linesStartingWith(run.out, "PASS  programs: ").empty()) << run.out;
    // The 8 passed and 0 skipped show that both groups' remaining checks still ran and were
    // counted after the crash.
    EXPECT_NE(run.out.find("total: 8 passed, 0 warned, 1 failed, 0 skipped"), std::string::npos) << run.out;
}

// The failure must also print the lost value, the Gain parameter reading 0.5.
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

// The failure must give how many bytes were written and how many the host buffer holds.
TEST_F(ValidateTest, ALongParameterNameOverrunsTheHostBuffer) {
    expectFailures(FIXTURE_LONGNAME, {"identity"},
                   {"FAIL  identity: names within their buffers: effGetParamName 1 wrote 17 bytes where 9 fit"});
}

// The leak is measured over 100 create/close cycles and reported per cycle. Sanitizer builds skip
// this test.
TEST_F(ValidateTest, ALeakPerInstanceIsMeasured) {
    if (kSanitized) GTEST_SKIP() << "sanitizer builds leave leaks to the sanitizer";
    expectFailures(FIXTURE_LEAK, {"instances"},
                   {"FAIL  instances: 100 create/close cycles: heap in use grows by about 4"});
}

// Three separate runs with three fixtures, each with exactly one processing fault and the matching
// failure.
TEST_F(ValidateTest, ProcessingModesAndEmptyCallsAreCompared) {
    expectFailures(FIXTURE_ADDING, {"processing"},
                   {"FAIL  processing: replacing and adding: process does not add its output to the buffer"});
    expectFailures(FIXTURE_INPLACE, {"processing"},
                   {"FAIL  processing: in place equals separate buffers: in-place output differs"});
    expectFailures(FIXTURE_ZERO, {"processing"},
                   {"FAIL  processing: 0 and negative frame counts: calls with 0 or negative frame counts changed"});
}

// A 1-second timeout. The hang must be blamed on the first processing configuration, at 22050 Hz.
TEST_F(ValidateTest, AHangIsCutOffAndBlamedOnItsCheck) {
    const RunResult run = validate({FIXTURE_HANG, "--quick", "--timeout", "1", "--only", "processing,programs"});
    EXPECT_EQ(run.status, 1);
    const auto failures = linesStartingWith(run.out, "FAIL  ");
    ASSERT_EQ(failures.size(), 1u) << run.out;
    EXPECT_TRUE(failures[0].rfind("FAIL  processing: 22050 Hz", 0) == 0) << failures[0];
    EXPECT_NE(failures[0].find("did not finish within 1 s"), std::string::npos) << failures[0];
    // All 5 programs checks still pass after the hang, so the run continues past a timed-out
    // check.
    EXPECT_EQ(linesStartingWith(run.out, "PASS  programs: ").size(), 5u) << run.out;
}

TEST_F(ValidateTest, SeveralPluginsSideBySideAndOneMissing) {
    // Plug-ins given as a path, an unknown name and the built-in name. The two --only flags
    // together select identity and instances.
    const RunResult run = validate({FIXTURE_CLEAN, "no-such-plugin", "delay", "--quick", "--only", "identity",
                                    "--only", "instances"});
    EXPECT_EQ(run.status, 1) << run.out;
    const auto failures = linesStartingWith(run.out, "FAIL  ");
    ASSERT_EQ(failures.size(), 1u) << run.out;
    EXPECT_NE(failures[0].find("no-such-plugin"), std::string::npos) << failures[0];
    EXPECT_TRUE(std::regex_search(run.out,
                                  std::regex(R"(\nmarvex_fixture_clean: 11 passed, 0 warned, 0 failed, 0 skipped\n)")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\nmarvexdelay: 11 passed, 0 warned, 0 failed, 0 skipped\n)")))
        << run.out;
    // The 22 passed are 11 per loaded plug-in. The missing plug-in adds the single failure and no
    // checks.
    EXPECT_NE(run.out.find("\ntotal: 22 passed, 0 warned, 1 failed, 0 skipped\n"), std::string::npos) << run.out;
}

TEST_F(ValidateTest, APluginThatExitsFailsTheCheckItWasIn) {
    // Status 0 from the group's process is no success when the group never finished.
    const RunResult run = expectFailures(FIXTURE_EXIT, {"processing"},
                                         {"FAIL  processing: 22050 Hz, blocks 1, 7, 512, 8192: the check process ended "
                                          "with status 0 before the group finished"});
    // 0 passed shows the exit happened in the group's first check, and nothing was counted as a
    // pass before it.
    EXPECT_NE(run.out.find("\ntotal: 0 passed, 0 warned, 1 failed, 0 skipped\n"), std::string::npos) << run.out;
    // In-process, the exit still reports the check and ends marvex with status 1.
    const RunResult inProcess = validate({FIXTURE_EXIT, "--quick", "--no-fork", "--only", "processing"});
    EXPECT_EQ(inProcess.status, 1) << inProcess.out;
    EXPECT_FALSE(linesStartingWith(inProcess.out, "FAIL  processing: 22050 Hz, blocks 1, 7, 512, 8192: the plug-in "
                                                  "ended the process (exit)")
                     .empty())
        << inProcess.out;
}

// The same cut-off as the hang test, with a 2-second timeout. The failure line is compared in
// full, not by prefix.
TEST_F(ValidateTest, AHangBehindClosedPipesIsStillCutOff) {
    const RunResult run = validate({FIXTURE_CLOSEFDS, "--quick", "--timeout", "2", "--only", "processing,programs"});
    EXPECT_EQ(run.status, 1) << run.out;
    const auto failures = linesStartingWith(run.out, "FAIL  ");
    ASSERT_EQ(failures.size(), 1u) << run.out;
    // The 22050 Hz configuration with blocks 1, 7, 512 and 8192 is the check that hangs.
    EXPECT_EQ(failures[0], "FAIL  processing: 22050 Hz, blocks 1, 7, 512, 8192: did not finish within 2 s");
    EXPECT_EQ(linesStartingWith(run.out, "PASS  programs: ").size(), 5u) << run.out;
}

// The fixture floods both output streams while processing. The report must stay small and only
// count and quote the plug-in's lines.
TEST_F(ValidateTest, PluginOutputIsCountedNotMixedIntoTheReport) {
    const RunResult run = validate({FIXTURE_NOISY, "--quick", "--only", "processing"});
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 2000);
    // Under 4000 bytes although more than 10000 plug-in lines were counted, so the plug-in output
    // was not copied into the report.
    EXPECT_LT(run.out.size(), 4000u) << run.out.substr(0, 2000);
    // No report line starts with the plug-in's text. The quoted lines appear indented after "  |
    // ", as the regex below requires.
    EXPECT_TRUE(linesStartingWith(run.out, "fixture:").empty());
    std::smatch count;
    ASSERT_TRUE(std::regex_search(run.out, count,
                                  std::regex(R"(\n  plug-in output during processing: (\d+) lines on stdout and )"
                                             R"(stderr, the first 3:\n  \| fixture: )")))
        << run.out;
    // count[1] is the captured line count.
    EXPECT_GT(std::stol(count[1]), 10000);
    // Empty stderr shows the plug-in's standard error was captured as well, not passed through.
    EXPECT_EQ(run.err, "");
}

// Each expectFailures call below is a separate run of one fixture.
TEST_F(ValidateTest, ExtremeSettingsAndRatesExposeTheirFaults) {
    // Blows up below 16 kHz with Smooth away from the middle, and keeps it through mains off and on.
    expectFailures(FIXTURE_LOWRATE, {"extremes"},
                   {"FAIL  extremes: 8000 Hz, every program and parameter extreme, output finite and bounded: 8000 Hz, "
                    "every parameter at 0, noise (frames from 0): output 0 is NaN at frame 0",
                    "FAIL  extremes: 11025 Hz, every program and parameter extreme, output finite and bounded: ",
                    "FAIL  extremes: state left at 8000 to 12000 Hz, back at 44100 Hz after mains off and on: after "
                    "every parameter at 0 at 8000 Hz, noise at 44100 Hz after mains off and on: output 0 is NaN"});
    // A gain limit that gives way below 30 kHz: only one program with Gain at 1 runs away.
    const RunResult runaway = validate({FIXTURE_RUNAWAY, "--quick", "--only", "extremes"});
    // validate is used here instead of expectFailures, so only the status and this one line are
    // required, and other failures are tolerated.
    EXPECT_EQ(runaway.status, 1);
    EXPECT_FALSE(linesStartingWith(runaway.out, "FAIL  extremes: 22050 Hz, every program with each parameter at 1, "
                                                "output finite and bounded: 22050 Hz, program 0 'Fixture A' "
                                                "with 'Gain' at 1: noise at peak 0.5 comes out at ")
                     .empty())
        << runaway.out;
    // Only the start of the click failure is fixed; the rest of the line may vary.
    expectFailures(FIXTURE_CLICKS, {"extremes"},
                   {"FAIL  extremes: no clicks in a smooth input's output: every parameter at 1, "});
    expectFailures(FIXTURE_RATECHANGE, {"extremes"},
                   {"FAIL  extremes: silence after a rate change with audio in the effect: from 48000 Hz to 44100 Hz "
                    "with every parameter at 1: still sounding after 10 s (effGetTailSize gives no tail length)"});
    // The clean fixture must pass the extremes group even under --strict, so these checks do not
    // flag ordinary behaviour.
    const RunResult clean = validate({FIXTURE_CLEAN, "--quick", "--strict", "--only", "extremes"});
    EXPECT_EQ(clean.status, 0) << clean.out;
}

// Copies of the allocating fixture whose symbol tables lie: the allocation
// check names its caller from them, and must not be fooled into reading
// outside the file (the copies still load: the loader needs none of this).
class MalformedElfTest : public ValidateTest {
protected:
    // The fixture file's unaltered bytes, which every copy starts from.
    std::vector<char> original;
    // The ELF header as read from the start of original.
    Elf64_Ehdr header{};
    // The section header table, copied out of original at e_shoff.
    std::vector<Elf64_Shdr> sections;

    // The assertions come before each memcpy, so the header and the section table are read only
    // from within the file. A failed ASSERT in SetUp ends the test.
    void SetUp() override {
        std::ifstream in(FIXTURE_ALLOC, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_GT(original.size(), sizeof header);
        std::memcpy(&header, original.data(), sizeof header);
        // The layout is taken as 64-bit ELF; this fails when the section entry size differs.
        ASSERT_EQ(header.e_shentsize, sizeof(Elf64_Shdr));
        // The whole section table must lie inside the file: e_shoff plus e_shnum entries must not
        // pass its size.
        ASSERT_LE(header.e_shoff + header.e_shnum * sizeof(Elf64_Shdr), original.size());
        sections.resize(header.e_shnum);
        std::memcpy(sections.data(), original.data() + header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr));
    }

    // Returns the index of the first SHT_SYMTAB section, or -1 when there is none.
    int symtab() const {
        for (std::size_t i = 0; i < sections.size(); ++i)
            if (sections[i].sh_type == SHT_SYMTAB) return static_cast<int>(i);
        return -1;
    }

    // Writes the bytes as name.so in the scratch folder and returns the path, which is passed to
    // validate as the plug-in.
    std::string write(const std::string& name, std::vector<char> bytes) {
        const std::string path = (dir / (name + ".so")).string();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Returns a copy of the file with one section header replaced. The index must be below
    // e_shnum, or the write lands past the table.
    std::vector<char> withSection(int index, const Elf64_Shdr& section) const {
        std::vector<char> bytes = original;
        std::memcpy(bytes.data() + header.e_shoff + static_cast<std::size_t>(index) * sizeof(Elf64_Shdr), &section,
                    sizeof section);
        return bytes;
    }
};

// Every copy still makes the allocation check fail and name operator new[], with and without
// forking. No copy may crash the check.
TEST_F(MalformedElfTest, LyingSymbolTablesNeitherCrashNorFoolTheAllocationCheck) {
    if (kSanitized) GTEST_SKIP() << "no allocation hooks in sanitizer builds";
    const int table = symtab();
    ASSERT_GE(table, 0) << "the fixture has no symbol table";
    std::vector<std::pair<std::string, std::vector<char>>> copies;
    {
        std::vector<char> bytes = original;
        Elf64_Ehdr h = header;
        // 2^64 - 17: adding the 64-byte section table wraps past zero.
        h.e_shoff = ~std::uint64_t{0} - 16;  // wraps when the table's size is added
        std::memcpy(bytes.data(), &h, sizeof h);
        copies.emplace_back("shoff", bytes);
    }
    {
        Elf64_Shdr s = sections[static_cast<std::size_t>(table)];
        // The symbol data would start 8 bytes below 2^64, far past the end of the file.
        s.sh_offset = ~std::uint64_t{0} - 8;
        copies.emplace_back("symbols-offset", withSection(table, s));
    }
    {
        Elf64_Shdr s = sections[static_cast<std::size_t>(table)];
        // offset + (2^64 - 1 - offset + 64) is 2^64 + 63, which wraps to 63.
        s.sh_size = ~std::uint64_t{0} - s.sh_offset + 64;  // offset + size wraps to a small number
        copies.emplace_back("symbols-size", withSection(table, s));
    }
    {
        // A symbol table's sh_link is the index of its string table, so the next change alters
        // that string table.
        const auto link = sections[static_cast<std::size_t>(table)].sh_link;
        Elf64_Shdr s = sections[link];
        s.sh_size = 1;  // every name runs past the end of the string table
        copies.emplace_back("strings-size", withSection(static_cast<int>(link), s));
    }
    {
        std::vector<char> bytes = original;
        // The header is kept, but the file ends halfway through the first section header.
        bytes.resize(header.e_shoff + sizeof(Elf64_Shdr) / 2);  // section headers cut off
        copies.emplace_back("truncated", bytes);
    }
    // Each copy is run twice: forked by default, then with --no-fork.
    for (auto& [name, bytes] : copies) {
        const std::string path = write(name, bytes);
        // The empty string stands for the default mode and adds no flag.
        for (const char* fork : {"", "--no-fork"}) {
            std::vector<std::string> args{path, "--quick", "--only", "realtime"};
            if (*fork) args.push_back(fork);
            const RunResult run = validate(args);
            // Status 1 still comes from the real allocation failure, whatever the symbol data
            // says.
            EXPECT_EQ(run.status, 1) << name << " " << fork << "\n" << run.out << run.err;
            const auto failures = linesStartingWith(run.out, "FAIL  realtime: no heap calls in processReplacing: ");
            ASSERT_EQ(failures.size(), 1u) << name << " " << fork << "\n" << run.out;
            EXPECT_NE(failures[0].find("operator new[]("), std::string::npos) << failures[0];
            // No "crashed" text, so reading the bad tables brought down neither the check process
            // nor marvex.
            EXPECT_EQ(failures[0].find("crashed"), std::string::npos) << failures[0];
        }
    }
}

// The editor checks on an X server of the test's own: a real drag on the
// fixture's fader while the host closes things from inside its callbacks.
class EditorValidateTest : public ValidateTest {
protected:
    // A separate X server for each test, whose name is passed as DISPLAY.
    XvfbServer server;
    // GTEST_SKIP returns from SetUp, so without editor fixtures the server is never started.
    void SetUp() override {
#ifndef FIXTURES_HAVE_EDITORS
        GTEST_SKIP() << "built without X11";
#endif
        // A machine without Xvfb skips these tests instead of failing them.
        if (!server.start()) GTEST_SKIP() << "Xvfb is not available";
    }
    // Runs only the editor group, on this test's own X server.
    RunResult validateEditor(const char* fixture) {
        return validate({fixture, "--quick", "--only", "editor"}, server.name());
    }
};

#ifdef FIXTURES_HAVE_EDITORS
// Six drag checks: the editor or the whole effect is closed from inside each of three host
// callbacks.
const std::vector<std::string> kCloseChecks = {
    "editor: host closes the editor in audioMasterBeginEdit during a drag",
    "editor: host closes the editor in audioMasterAutomate during a drag",
    "editor: host closes the editor in audioMasterIdle during a drag",
    "editor: host closes the effect in audioMasterBeginEdit during a drag",
    "editor: host closes the effect in audioMasterAutomate during a drag",
    "editor: host closes the effect in audioMasterIdle during a drag"};

// All 14 editor checks must pass when the fixture re-checks its state after every host call.
TEST_F(EditorValidateTest, AnEditorThatChecksAfterEveryHostCallPasses) {
    const RunResult run = validateEditor(FIXTURE_EDITOR);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(linesStartingWith(run.out, "PASS  editor: ").size(), 14u) << run.out;
}

// The ": the plug-in crashed (SIG" prefix accepts any signal name.
TEST_F(EditorValidateTest, UsingTheEditorAfterTheHostClosedItCrashesEachCloseCheck) {
    std::vector<std::string> expected;
    for (const std::string& check : kCloseChecks)
        expected.push_back("FAIL  " + check + (kSanitized ? ": the check process ended with status"
                                                          : ": the plug-in crashed (SIG"));
    const RunResult own = validateEditor(FIXTURE_UAF);
    EXPECT_EQ(own.status, 1);
    const auto failures = linesStartingWith(own.out, "FAIL  ");
    // Only the six close checks may fail.
    EXPECT_EQ(failures.size(), expected.size()) << own.out;
    for (const std::string& start : expected)
        EXPECT_FALSE(linesStartingWith(own.out, start).empty()) << start << "\n" << own.out;
    // Each in a process of its own: the checks after a crash still run.
    EXPECT_FALSE(linesStartingWith(own.out, "PASS  editor: effEditOpen after the parent window was destroyed").empty())
        << own.out;
}

// Each close check must fail, because the fixture leaves a begun edit unended. One line is checked
// word for word.
TEST_F(EditorValidateTest, ClosingDuringADragMustEndTheEdit) {
    const RunResult run = validateEditor(FIXTURE_NOEND);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(linesStartingWith(run.out, "FAIL  ").size(), kCloseChecks.size()) << run.out;
    EXPECT_FALSE(linesStartingWith(run.out, "FAIL  editor: host closes the effect in audioMasterIdle during a drag: "
                                            "audioMasterBeginEdit (parameter 0) without its audioMasterEndEdit after "
                                            "effClose from inside audioMasterIdle")
                     .empty())
        << run.out;
}

// Exactly two failures, compared in full and in report order.
TEST_F(EditorValidateTest, ASecondOpenMustPutAWindowIntoTheNewParent) {
    const RunResult run = validateEditor(FIXTURE_REOPEN);
    EXPECT_EQ(run.status, 1);
    const auto failures = linesStartingWith(run.out, "FAIL  ");
    ASSERT_EQ(failures.size(), 2u) << run.out;
    EXPECT_EQ(failures[0], "FAIL  editor: effEditOpen in another parent without effEditClose: effEditOpen while open "
                           "in another parent put no viewable window into the new parent");
    EXPECT_EQ(failures[1], "FAIL  editor: effEditOpen after the parent window was destroyed: effEditOpen after its "
                           "parent window was destroyed put no viewable window into the new parent");
}

// A fixture without an editor skips all 14 checks even on a display. The editor fixture with no
// display skips them too and still returns 0, so skips do not fail a run.
TEST_F(EditorValidateTest, WithoutAnEditorOrADisplayEveryEditorCheckSkips) {
    const RunResult none = validateEditor(FIXTURE_CLEAN);
    EXPECT_EQ(linesStartingWith(none.out, "SKIP  editor: ").size(), 14u) << none.out;
    // validate without a display argument passes an empty DISPLAY.
    const RunResult noDisplay = validate({FIXTURE_EDITOR, "--quick", "--only", "editor"});
    EXPECT_EQ(noDisplay.status, 0);
    EXPECT_EQ(linesStartingWith(noDisplay.out, "SKIP  editor: ").size(), 14u) << noDisplay.out;
}
#endif

// Usage errors return status 2, apart from 1 for failed checks.
TEST_F(ValidateTest, CommandLineMistakes) {
    const RunResult noPlugin = validate({});
    EXPECT_EQ(noPlugin.status, 2);
    const RunResult badGroup = validate({"delay", "--only", "identity,sound"});
    // The unknown group is named in stderr, while identity in the same list is valid.
    EXPECT_EQ(badGroup.status, 2);
    EXPECT_NE(badGroup.err.find("'sound'"), std::string::npos) << badGroup.err;
    // runMarvex is called directly here: help is not a validate argument, and the caller's DISPLAY
    // is kept.
    const RunResult help = runMarvex({"help", "validate"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: marvex validate"), std::string::npos);
}

}  // namespace
