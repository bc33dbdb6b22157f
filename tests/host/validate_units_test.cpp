// Pieces of marvex validate, in-process: the allocation watch, output scanning,
// test signals, buffers and report lines.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <numbers>

#include "alloc_hook.h"
#include "elf_symbols.h"
#include "group_runner.h"
#include "signal_measures.h"
#include "validate.h"
#include "validate_support.h"

namespace {

void* volatile sink = nullptr;  // keeps the compiler from dropping allocations it can see through

TEST(AllocWatch, CountsOnlyTheArmedThreadAndNamesTheFirstCall) {
    // Where the watch cannot work in this build or on this platform, the test is skipped rather
    // than failed, and the skip message gives the reason the watch reports.
    if (const char* why = allocwatch::unavailableReason()) GTEST_SKIP() << why;
    allocwatch::prepare();
    // A handshake: 0 at the start, 1 once this thread is armed, 2 once the other thread has
    // allocated and freed. It puts the other thread's new[] and delete[] inside the armed window
    // in time, so only a per-thread filter can keep them out of the count of 2.
    std::atomic<int> step{0};
    std::thread other([&] {
        while (step.load() != 1) std::this_thread::yield();
        sink = new double[64];
        delete[] static_cast<double*>(sink);
        step = 2;
    });
    allocwatch::reset();
    // This allocation comes before any Armed guard exists, so the count just below must still be
    // 0.
    sink = new int(1);  // not armed
    delete static_cast<int*>(sink);
    EXPECT_EQ(allocwatch::count(), 0u);
    {
        // Counting is on only while this guard lives. The closing brace disarms it before join()
        // and the checks that follow.
        const allocwatch::Armed armed;
        // The other thread is let go only now, and this thread waits for step 2, so the other
        // thread's allocations happen while this thread is armed.
        step = 1;
        while (step.load() != 2) std::this_thread::yield();
        // A free of null while armed is left out of the count: the expected total of 2 covers only
        // the new and the delete below.
        free(nullptr);
        sink = new long(2);
        delete static_cast<long*>(sink);
    }
    other.join();
    // The other thread's calls are not counted; the new and the delete here are.
    EXPECT_EQ(allocwatch::count(), 2u);
    // rfind(prefix, 0) == 0 is a prefix test. With an 8-byte long the description must begin
    // "operator new(8 bytes)", and text after that prefix is free to vary.
    EXPECT_EQ(allocwatch::describeFirst().rfind("operator new(" + std::to_string(sizeof(long)) + " bytes)", 0), 0u)
        << allocwatch::describeFirst();
    // reset() clears the count and also the stored first description, which becomes empty.
    allocwatch::reset();
    EXPECT_EQ(allocwatch::count(), 0u);
    EXPECT_EQ(allocwatch::describeFirst(), "");
}

TEST(AllocWatch, MallocFamilyIsCountedWithItsName) {
    if (const char* why = allocwatch::unavailableReason()) GTEST_SKIP() << why;
    allocwatch::reset();
    {
        const allocwatch::Armed armed;
        // The size is reported as the product of the two arguments: 3 × 8 = 24 bytes.
        sink = std::calloc(3, 8);
    }
    // Because the guard's scope has already closed, this free is not counted, and the total stays
    // at 1, the calloc alone.
    std::free(sink);  // disarmed again
    EXPECT_EQ(allocwatch::count(), 1u);
    EXPECT_EQ(allocwatch::describeFirst().rfind("calloc(24 bytes)", 0), 0u) << allocwatch::describeFirst();
}

TEST(OutputScan, FindsTheFirstNonFiniteOrSubnormalSample) {
    float left[4] = {0.1f, 0.2f, std::numeric_limits<float>::denorm_min(), 0.0f};
    float right[4] = {0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity()};
    float* channels[2] = {left, right};
    // With subnormal checking off (the fourth argument), the denormal in left[2] is passed over
    // and the first hit is right[3]. The frame reported is 3 + offset 100 = 103, on output 1.
    EXPECT_EQ(firstBadSample(channels, 2, 4, false, 100), "output 1 is infinite at frame 103");
    // With subnormal checking on and offset 0, left[2] is found before the infinity at right[3].
    // The subnormal message goes on after the prefix, so only the prefix is compared.
    EXPECT_EQ(firstBadSample(channels, 2, 4, true, 0).rfind("output 0 is subnormal at frame 2 (", 0), 0u);
    // Only frames 0–2 are scanned, so the infinity at frame 3 is out of reach. The subnormal is
    // ignored because checking is off, and an empty string means nothing was found.
    EXPECT_EQ(firstBadSample(channels, 2, 3, false), "");
    left[1] = std::numeric_limits<float>::quiet_NaN();
    // NaN at frame 1 is reported ahead of the subnormal at frame 2. With the offset argument
    // omitted, frame numbers come out unshifted.
    EXPECT_EQ(firstBadSample(channels, 2, 4, true), "output 0 is NaN at frame 1");
}

TEST(Signals, EachKindHasItsCharacter) {
    constexpr int kFrames = 4096;
    std::vector<float> a(kFrames), b(kFrames);
    float* channels[2] = {a.data(), b.data()};
    SignalSource source;
    source.fill(Signal::FullScale, channels, 2, kFrames);
    // Channel 0 of FullScale holds exactly ±1 at every frame. Channel 1 is only required to reach
    // beyond ±0.99 somewhere.
    for (float v : a) EXPECT_EQ(std::fabs(v), 1.0f);
    EXPECT_GT(*std::max_element(b.begin(), b.end()), 0.99f);
    EXPECT_LT(*std::min_element(b.begin(), b.end()), -0.99f);

    source.fill(Signal::Noise, channels, 2, kFrames);
    // Noise samples stay within ±0.5.
    for (float v : a) EXPECT_LE(std::fabs(v), 0.5f);
    SignalSource again;
    std::vector<float> c(kFrames), d(kFrames);
    float* others[2] = {c.data(), d.data()};
    // The fresh source repeats source's exact sequence of fills, so the comparison below holds
    // whether or not a FullScale fill advances the generator.
    again.fill(Signal::FullScale, others, 2, kFrames);
    again.fill(Signal::Noise, others, 2, kFrames);
    EXPECT_EQ(a, c);  // reproducible from the seed

    source.fill(Signal::BadMix, channels, 2, kFrames);
    int nan = 0, inf = 0, finite = 0;
    // The nested conditional picks which counter to bump, so each sample lands in exactly one of
    // the three counts.
    for (float v : a) (std::isnan(v) ? nan : std::isinf(v) ? inf : finite) += 1;
    EXPECT_GT(nan, 0);
    EXPECT_GT(inf, 0);
    // More than half of the 4096 frames, over 2048, must stay finite in BadMix, alongside at least
    // one NaN and one infinity.
    EXPECT_GT(finite, kFrames / 2);
}

TEST(Buffers, InPlaceSharesTheChannelsBothSidesHave) {
    // One input, two outputs, 16 frames, as the checks below use them.
    Buffers buffers(1, 2, 16);
    buffers.makeInPlace();
    // In place, output 0 is the same memory as input 0. Output 1 has no matching input, so it
    // keeps its own buffer.
    EXPECT_EQ(buffers.out(0), buffers.in(0));
    EXPECT_NE(buffers.out(1), buffers.in(0));
    buffers.fillOutputs(0.5f);
    // Filling the outputs writes through the shared channel into input 0, up to its last frame,
    // 15.
    EXPECT_EQ(buffers.in(0)[15], 0.5f);
    Buffers none(0, 1, 8);
    EXPECT_NE(none.in(), nullptr);  // hosts never hand a null array
}

TEST(Report, LinesAndTally) {
    std::vector<std::string> lines, begun;
    // The first callback runs as each check() begins; the second receives each finished result
    // line.
    Report report({[&](const std::string& check) { begun.push_back(check); },
                   [&](const std::string& line) { lines.push_back(line); }});
    // A line is the status padded to four characters plus two spaces, then the name, then ":
    // message" when there is a message.
    report.check("group: fine", [] { return Verdict::pass(); });
    report.check("group: broken", [] { return Verdict::fail("two\nlines"); });
    // A check that throws is turned into a FAIL carrying the exception's what() text instead of
    // letting it escape.
    report.check("group: throws", []() -> Verdict { throw std::runtime_error("validator trouble"); });
    // record() posts a verdict without running a check, so it does not call the begin callback: 5
    // lines but only 4 begun.
    report.record("group: not here", Verdict::skip("no editor"));
    report.check("group: cut short", [] { return Verdict::warn("a name fills its buffer"); });
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(begun.size(), 4u);
    EXPECT_EQ(lines[0], "PASS  group: fine");
    // The newline in the failure message becomes a space, keeping each result on one line.
    EXPECT_EQ(lines[1], "FAIL  group: broken: two lines");
    EXPECT_EQ(lines[2], "FAIL  group: throws: validator trouble");
    EXPECT_EQ(lines[3], "SKIP  group: not here: no editor");
    EXPECT_EQ(lines[4], "WARN  group: cut short: a name fills its buffer");
    Tally tally;
    // Tally classifies lines by their leading status word. The plug-in header line and the
    // indented output line below match none, so they are not counted.
    for (const std::string& line : lines) tally.add(line);
    tally.add("marvexdelay (/path)");
    tally.add("  plug-in output during identity: 3 lines on stdout and stderr:");
    // Counts from the five lines: 1 PASS, 1 WARN, 2 FAIL (the broken check and the throwing one),
    // 1 SKIP.
    EXPECT_EQ(tally.summary(), "1 passed, 1 warned, 2 failed, 1 skipped");
}

TEST(Report, WarningsNotedInsideACheckWarnUnlessItFails) {
    std::vector<std::string> lines;
    // A null begin callback is accepted.
    Report report({nullptr, [&](const std::string& line) { lines.push_back(line); }});
    report.check("a: slow", [] {
        // A warning noted during a check turns its pass into WARN. The first note is shown, and
        // further notes are counted as "(and N more)".
        noteWarning("output 0 is subnormal at frame 3");
        // A note made on another thread during the check still belongs to it: it is the "1 more".
        std::thread([] { noteWarning("from the audio thread"); }).join();
        return Verdict::pass();
    });
    report.check("a: broken anyway", [] {
        noteWarning("subnormal");
        // A failing verdict wins over noted warnings, and its own message is shown without them.
        return Verdict::fail("NaN");
    });
    // A clean PASS here shows the notes were cleared when the previous check ended.
    report.check("a: clean", [] { return Verdict::pass(); });  // nothing carried over
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "WARN  a: slow: output 0 is subnormal at frame 3 (and 1 more)");
    EXPECT_EQ(lines[1], "FAIL  a: broken anyway: NaN");
    EXPECT_EQ(lines[2], "PASS  a: clean");
}

TEST(OutputDigest, CountsEveryLineAndKeepsTheFirstFewReadable) {
    // Keeps at most 3 lines readable but counts all of them.
    OutputDigest digest(3);
    // With nothing captured, the summary has no lines at all.
    EXPECT_TRUE(digest.summary("identity", 3).empty());
    const std::string chunk = "first\nsec";
    digest.add(chunk.data(), chunk.size());
    const std::string rest = "ond\tline\n" + std::string(500, 'x') + "\n";
    digest.add(rest.data(), rest.size());
    for (int i = 0; i < 10000; ++i) digest.add("noise\n", 6);
    digest.add("unterminated", 12);
    // Counted: "first", "second line", the 500 x's, 10000 "noise" lines, and the unterminated
    // tail, which still counts as a line: 10004.
    EXPECT_EQ(digest.lines(), 10004);
    ASSERT_EQ(digest.firstLines().size(), 3u);
    EXPECT_EQ(digest.firstLines()[1], "second line");  // split across writes, tab made a space
    EXPECT_EQ(digest.firstLines()[2].size(), 160u);   // cut to a readable length
    const auto summary = digest.summary("programs", 2);
    ASSERT_EQ(summary.size(), 3u);
    // When more lines were captured than are shown, the header says "the first N"; only 2 are
    // shown here, though 3 were kept.
    EXPECT_EQ(summary[0], "  plug-in output during programs: 10004 lines on stdout and stderr, the first 2:");
    // Each shown line gets the prefix "  | ".
    EXPECT_EQ(summary[1], "  | first");

    OutputDigest quiet;
    quiet.add("only one, no newline", 20);
    const auto one = quiet.summary("editor", 3);
    ASSERT_EQ(one.size(), 2u);
    // A single line gives the singular "line" and no "the first N", since everything captured is
    // shown.
    EXPECT_EQ(one[0], "  plug-in output during editor: 1 line on stdout and stderr:");
    EXPECT_EQ(one[1], "  | only one, no newline");
}

// The click detector on made-up outputs of the three-tone input.
class Clicks : public ::testing::Test {
protected:
    static constexpr double kRate = 44100.0;
    // Time starts at 11025 (0.25 s at 44.1 kHz), so reads up to 600 samples back still land at t ≥
    // 10425. The default 66150 frames judges 1.5 s.
    ClickFinding judge(const std::function<float(std::int64_t)>& output, std::int64_t frames = 66150) {
        std::vector<float> channel(static_cast<std::size_t>(frames));
        for (std::int64_t i = 0; i < frames; ++i) channel[static_cast<std::size_t>(i)] = output(i + 11025);
        float* channels[1] = {channel.data()};
        // The detector's scale comes from smoothTonesScale for this rate. Its threshold is what
        // each finding's ratio is compared against below.
        ClickDetector detector(1, smoothTonesScale(kRate));
        detector.add(channels, static_cast<int>(frames));
        return detector.finding();
    }
};

TEST_F(Clicks, SmoothWavesEvenFilteredOrModulatedHaveNone) {
    const auto plain = judge([](std::int64_t t) { return smoothTones(t, kRate, 0.5f); });
    EXPECT_FALSE(plain.clicks());
    // Plain tones stay well below the threshold, with a ratio under 1.5.
    EXPECT_LT(plain.ratio, 1.5);
    // A slowly swept delay (a chorus read that stays away from its write position).
    const auto swept = judge([](std::int64_t t) {
        // The delay sweeps between 50 and 550 samples at 3 Hz, so it never reaches 0.
        const double delay = 300.0 + 250.0 * std::sin(2.0 * std::numbers::pi * 3.0 * static_cast<double>(t) / kRate);
        return smoothTones(t - static_cast<std::int64_t>(delay), kRate, 0.5f);
    });
    EXPECT_FALSE(swept.clicks()) << swept.describe();
    // Silence has nothing to judge.
    EXPECT_FALSE(judge([](std::int64_t) { return 0.0f; }).clicks());
}

TEST_F(Clicks, IsolatedJumpsAreClicksWhileShapingEveryCycleIsNot) {
    // A read that jumps between 4 and 600 samples back every 0.2 s.
    const auto jumping = judge([](std::int64_t t) {
        // 8820 samples is 0.2 s at 44.1 kHz. Odd 0.2 s slots read 600 back and even ones read 4
        // back.
        return smoothTones(t - ((t / 8820) % 2 ? 600 : 4), kRate, 0.5f);
    });
    EXPECT_TRUE(jumping.clicks()) << jumping.describe();
    EXPECT_GT(jumping.ratio, smoothTonesScale(kRate).threshold);
    // Judged times run from 11025 to 77175, which contain the multiples of 8820 from 2×8820 to
    // 8×8820: 7 switches.
    EXPECT_EQ(jumping.events, 7);  // one at each switch in the 1.5 s judged
    // Hard clipping steepens every cycle alike: a distortion, not clicks.
    const auto clipped = judge([](std::int64_t t) { return smoothTones(t, kRate, 0.5f) > 0.0f ? 0.4f : -0.4f; });
    EXPECT_GT(clipped.ratio, smoothTonesScale(kRate).threshold);
    // The ratio exceeds the threshold yet clicks() is false, so clicks() rests on more than ratio
    // against threshold.
    EXPECT_FALSE(clipped.clicks()) << clipped.describe();
}

// A chorus-like read of the slow wave at 192 kHz: a 17.5 ms ring, its read
// swept by a 10 Hz LFO from a table of 8192 values, with cubic interpolation.
// `lowest` is the shortest delay in samples the sweep reaches.
ClickFinding sweptSlowWave(double lowest) {
    constexpr double kRate = 192000.0;
    // 3360 samples is 17.5 ms at 192 kHz, and the centre delay is 1680 samples.
    constexpr int kRing = 3360, kCentre = kRing / 2, kTable = 8192;
    // When the LFO is at +1 the delay is kCentre - swing = lowest. With lowest = 2, the delay runs
    // from 2 to 3358.
    const double swing = kCentre - lowest;
    std::vector<float> ring(kRing, 0.0f), out;
    int write = 0;
    for (std::int64_t t = 0; t < static_cast<std::int64_t>(2.25 * kRate); ++t) {
        // Phase of the 10 Hz LFO, kept in [0, 1).
        const double phase = std::fmod(10.0 * static_cast<double>(t) / kRate, 1.0);
        // Quantised to one of 8192 table steps. A 10 Hz period is 19200 samples, so each step is
        // held for about 2.34 samples and then jumps.
        const double lfo = std::sin(2.0 * std::numbers::pi * std::floor(phase * kTable) / kTable);
        // Read position = write - delay. The two checks below bring it back into [0, kRing); a
        // delay of -1 gives write + 1, which can equal kRing and wraps to 0.
        double r = write - (kCentre - swing * lfo);
        if (r < 0) r += kRing;
        if (r >= kRing) r -= kRing;
        const int i = static_cast<int>(r);
        const double f = r - i;
        // Adding kRing before the modulo keeps tap -1 of index 0 at kRing - 1 instead of a
        // negative index.
        auto at = [&](int k) { return static_cast<double>(ring[static_cast<std::size_t>((i + k + kRing) % kRing)]); };
        const double xm = at(-1), x0 = at(0), x1 = at(1), x2 = at(2);
        // A four-point cubic (Catmull-Rom form) between x0 and x1 at fraction f, with xm and x2 as
        // the outer neighbours. At f = 0 it gives x0 exactly.
        const double y = x0 + f * (0.5 * (x1 - xm) + f * ((xm - 2.5 * x0 + 2.0 * x1 - 0.5 * x2) +
                                                          f * (0.5 * (x2 - xm) + 1.5 * (x0 - x1))));
        // The read above comes before this write, so ring[write] still holds the sample from a
        // full ring ago. Reads at or past the write position see that old sample.
        ring[static_cast<std::size_t>(write)] = slowWave(t, kRate, 0.5f);
        write = (write + 1) % kRing;
        // The first 0.25 s (48000 samples) is dropped while the ring fills, leaving 2.0 s (384000
        // samples) to judge.
        if (t >= static_cast<std::int64_t>(0.25 * kRate)) out.push_back(static_cast<float>(y));
    }
    float* channels[1] = {out.data()};
    ClickDetector detector(1, slowWaveScale(kRate));
    detector.add(channels, static_cast<int>(out.size()));
    return detector.finding();
}

TEST(SlowWaveClicks, ASweptReadPassingItsWritePositionClicksWhileTableStepsDoNot) {
    // Down to 1 sample before the write position: the taps blend the newest
    // samples with ones a ring old.
    const ClickFinding crossing = sweptSlowWave(-1.0);
    EXPECT_TRUE(crossing.clicks()) << crossing.describe();
    // Held 2 samples clear of it, the table's tiny jumps stay below the threshold.
    const ClickFinding clear = sweptSlowWave(2.0);
    // The stepped LFO must trigger neither clicks nor frequentSteps().
    EXPECT_FALSE(clear.clicks() || clear.frequentSteps()) << clear.describe();
}

TEST(ElfSymbols, NamesFunctionsAndSurvivesAnyFile) {
    // This test program's own symbol table names one of its functions.
    Dl_info info{};
    // The address of a function inside this test program.
    void* here = reinterpret_cast<void*>(&allocwatch::prepare);
    ASSERT_NE(dladdr(here, &info), 0);
    // Turned into an offset from the file's load base, the form functionContaining takes.
    const auto offset = reinterpret_cast<std::uintptr_t>(here) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    // This is a substring match, so a qualified or mangled form of the name also passes.
    EXPECT_NE(functionContaining(info.dli_fname, offset).find("prepare"), std::string::npos);
    // An all-ones offset lies inside no function, and the result is empty.
    EXPECT_EQ(functionContaining(info.dli_fname, ~std::uint64_t{0}), "");

    // Missing, empty, not ELF, and every prefix of a real header.
    char path[] = "/tmp/marvex-elf-XXXXXX";
    // mkstemp creates an empty file under a unique name. It is closed at once and only its path is
    // used afterwards.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // A missing file and an empty file both give an empty name instead of an error.
    EXPECT_EQ(functionContaining("/nonexistent/marvex.so", 0), "");
    EXPECT_EQ(functionContaining(path, 0), "");
    std::ifstream self(info.dli_fname, std::ios::binary);
    std::vector<char> head(4096);
    // The first 4096 bytes of this program's own file, to be copied in truncated form.
    self.read(head.data(), static_cast<std::streamsize>(head.size()));
    // 4 keeps only the ELF magic, 63 is one byte short of a 64-bit ELF header, 64 is exactly the
    // header, and 4096 is a larger slice of the real file.
    for (std::size_t cut : {std::size_t{4}, std::size_t{63}, std::size_t{64}, std::size_t{4096}}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(head.data(), static_cast<std::streamsize>(cut));
        // Each truncated copy must give an empty name. The cut size is printed when one does not.
        EXPECT_EQ(functionContaining(path, offset), "") << cut;
    }
    // The temporary file is removed once every cut has been tried.
    std::remove(path);
}

}  // namespace
