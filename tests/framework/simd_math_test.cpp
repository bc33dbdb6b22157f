// The block-wise loops' own 2^x, log2 and sine keep the error bounds their
// comments prove, on every instruction set the processor runs; and storage
// for a sample rate outlives every block that took it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "cpu_features.h"
#include "rate_storage.h"
#include "simd_math_probe.h"

namespace {

using Probe = void (*)(const float*, float*, int);

struct Functions {
    const char* name;
    Probe exp2, log2, sine;
};

std::vector<Functions> runnable() {
    std::vector<Functions> sets = {{"sse2", simd_probe::sse2::exp2, simd_probe::sse2::log2, simd_probe::sse2::sinOfPhase}};
    if (processorPaths() & pathBit(ProcessingPath::Avx2))
        sets.push_back({"avx2", simd_probe::avx2::exp2, simd_probe::avx2::log2, simd_probe::avx2::sinOfPhase});
    return sets;
}

// n points spread evenly over [from, to], a multiple of 8 of them.
std::vector<float> spread(double from, double to, int n) {
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(from + (to - from) * i / (n - 1));
    return x;
}

TEST(SimdMath, PolynomialsKeepTheirErrorBounds) {
    for (const Functions& f : runnable()) {
        // 2^x: relative error, over the range the compressor's gain law uses and its ends.
        std::vector<float> x = spread(-70.0, 20.0, 1 << 20), y(x.size());
        f.exp2(x.data(), y.data(), static_cast<int>(x.size()));
        double worst = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::fabs(y[i] / std::exp2(static_cast<double>(x[i])) - 1.0));
        EXPECT_LT(worst, 3e-7) << f.name << " exp2";

        // log2: absolute error beyond the float rounding of the result, from the
        // quietest envelope to far above full scale.
        x = spread(1e-6, 4.0, 1 << 20);
        for (float& v : x) v = v * v;  // denser near zero, where the exponent changes often
        f.log2(x.data(), y.data(), static_cast<int>(x.size()));
        worst = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double exact = std::log2(static_cast<double>(x[i]));
            worst = std::max(worst, std::fabs(y[i] - exact) - std::fabs(exact) * 0x1p-24);
        }
        EXPECT_LT(worst, 2e-7) << f.name << " log2";

        // sine of a phase in [0, 2 pi], its ends included.
        x = spread(0.0, 6.2831855, 1 << 20);
        f.sine(x.data(), y.data(), static_cast<int>(x.size()));
        worst = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::fabs(y[i] - std::sin(static_cast<double>(x[i]))));
        EXPECT_LT(worst, 3e-7) << f.name << " sine";
    }
}

struct Tracked {
    explicit Tracked(std::atomic<int>& alive) : count(alive) { ++count; }
    ~Tracked() { --count; }
    std::atomic<int>& count;
    int value = 7;
};

TEST(RateStorage, WhatABlockTookLivesUntilTheBlockEnds) {
    std::atomic<int> alive{0};
    RateStorage<Tracked> storage;
    storage.publish(std::make_unique<Tracked>(alive));
    std::atomic<bool> inside{false}, leave{false}, published{false};
    std::thread audio([&] {
        const RateStorage<Tracked>::Block block(storage);
        inside = true;
        while (!leave) std::this_thread::yield();
        EXPECT_EQ(block.get()->value, 7);  // still there though replaced meanwhile
    });
    while (!inside) std::this_thread::yield();
    std::thread setter([&] {
        storage.publish(std::make_unique<Tracked>(alive));
        published = true;
    });
    // The setter waits for the block; both objects exist meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(published.load());
    EXPECT_EQ(alive.load(), 2);
    leave = true;
    audio.join();
    setter.join();
    EXPECT_TRUE(published.load());
    EXPECT_EQ(alive.load(), 1);
    {
        const RateStorage<Tracked>::Block next(storage);
        ASSERT_NE(next.get(), nullptr);
    }
    // Outside any block the publisher does not wait.
    storage.publish(nullptr);
    EXPECT_EQ(alive.load(), 0);
}

}  // namespace
