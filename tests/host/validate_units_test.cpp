// Pieces of marvex validate, in-process: the allocation watch, output scanning,
// test signals, buffers and report lines.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

#include "alloc_hook.h"
#include "validate.h"
#include "validate_support.h"

namespace {

void* volatile sink = nullptr;  // keeps the compiler from dropping allocations it can see through

TEST(AllocWatch, CountsOnlyTheArmedThreadAndNamesTheFirstCall) {
    if (const char* why = allocwatch::unavailableReason()) GTEST_SKIP() << why;
    allocwatch::prepare();
    std::atomic<int> step{0};
    std::thread other([&] {
        while (step.load() != 1) std::this_thread::yield();
        sink = new double[64];
        delete[] static_cast<double*>(sink);
        step = 2;
    });
    allocwatch::reset();
    sink = new int(1);  // not armed
    delete static_cast<int*>(sink);
    EXPECT_EQ(allocwatch::count(), 0u);
    {
        const allocwatch::Armed armed;
        step = 1;
        while (step.load() != 2) std::this_thread::yield();
        free(nullptr);
        sink = new long(2);
        delete static_cast<long*>(sink);
    }
    other.join();
    // The other thread's calls are not counted; the new and the delete here are.
    EXPECT_EQ(allocwatch::count(), 2u);
    EXPECT_EQ(allocwatch::describeFirst().rfind("operator new(" + std::to_string(sizeof(long)) + " bytes)", 0), 0u)
        << allocwatch::describeFirst();
    allocwatch::reset();
    EXPECT_EQ(allocwatch::count(), 0u);
    EXPECT_EQ(allocwatch::describeFirst(), "");
}

TEST(AllocWatch, MallocFamilyIsCountedWithItsName) {
    if (const char* why = allocwatch::unavailableReason()) GTEST_SKIP() << why;
    allocwatch::reset();
    {
        const allocwatch::Armed armed;
        sink = std::calloc(3, 8);
    }
    std::free(sink);  // disarmed again
    EXPECT_EQ(allocwatch::count(), 1u);
    EXPECT_EQ(allocwatch::describeFirst().rfind("calloc(24 bytes)", 0), 0u) << allocwatch::describeFirst();
}

TEST(OutputScan, FindsTheFirstNonFiniteOrSubnormalSample) {
    float left[4] = {0.1f, 0.2f, std::numeric_limits<float>::denorm_min(), 0.0f};
    float right[4] = {0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity()};
    float* channels[2] = {left, right};
    EXPECT_EQ(firstBadSample(channels, 2, 4, false, 100), "output 1 is infinite at frame 103");
    EXPECT_EQ(firstBadSample(channels, 2, 4, true, 0).rfind("output 0 is subnormal at frame 2 (", 0), 0u);
    EXPECT_EQ(firstBadSample(channels, 2, 3, false), "");
    left[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(firstBadSample(channels, 2, 4, true), "output 0 is NaN at frame 1");
}

TEST(Signals, EachKindHasItsCharacter) {
    constexpr int kFrames = 4096;
    std::vector<float> a(kFrames), b(kFrames);
    float* channels[2] = {a.data(), b.data()};
    SignalSource source;
    source.fill(Signal::FullScale, channels, 2, kFrames);
    for (float v : a) EXPECT_EQ(std::fabs(v), 1.0f);
    EXPECT_GT(*std::max_element(b.begin(), b.end()), 0.99f);
    EXPECT_LT(*std::min_element(b.begin(), b.end()), -0.99f);

    source.fill(Signal::Noise, channels, 2, kFrames);
    for (float v : a) EXPECT_LE(std::fabs(v), 0.5f);
    SignalSource again;
    std::vector<float> c(kFrames), d(kFrames);
    float* others[2] = {c.data(), d.data()};
    again.fill(Signal::FullScale, others, 2, kFrames);
    again.fill(Signal::Noise, others, 2, kFrames);
    EXPECT_EQ(a, c);  // reproducible from the seed

    source.fill(Signal::BadMix, channels, 2, kFrames);
    int nan = 0, inf = 0, finite = 0;
    for (float v : a) (std::isnan(v) ? nan : std::isinf(v) ? inf : finite) += 1;
    EXPECT_GT(nan, 0);
    EXPECT_GT(inf, 0);
    EXPECT_GT(finite, kFrames / 2);
}

TEST(Buffers, InPlaceSharesTheChannelsBothSidesHave) {
    Buffers buffers(1, 2, 16);
    buffers.makeInPlace();
    EXPECT_EQ(buffers.out(0), buffers.in(0));
    EXPECT_NE(buffers.out(1), buffers.in(0));
    buffers.fillOutputs(0.5f);
    EXPECT_EQ(buffers.in(0)[15], 0.5f);
    Buffers none(0, 1, 8);
    EXPECT_NE(none.in(), nullptr);  // hosts never hand a null array
}

TEST(Report, LinesAndTally) {
    std::vector<std::string> lines, begun;
    Report report({[&](const std::string& check) { begun.push_back(check); },
                   [&](const std::string& line) { lines.push_back(line); }});
    report.check("group: fine", [] { return Verdict::pass(); });
    report.check("group: broken", [] { return Verdict::fail("two\nlines"); });
    report.check("group: throws", []() -> Verdict { throw std::runtime_error("validator trouble"); });
    report.record("group: not here", Verdict::skip("no editor"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(begun.size(), 3u);
    EXPECT_EQ(lines[0], "PASS  group: fine");
    EXPECT_EQ(lines[1], "FAIL  group: broken: two lines");
    EXPECT_EQ(lines[2], "FAIL  group: throws: validator trouble");
    EXPECT_EQ(lines[3], "SKIP  group: not here: no editor");
    Tally tally;
    for (const std::string& line : lines) tally.add(line);
    tally.add("marvexdelay (/path)");
    EXPECT_EQ(tally.summary(), "1 passed, 2 failed, 1 skipped");
}

}  // namespace
