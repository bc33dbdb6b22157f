// The block-wise processing paths sound as the scalar reference does: every
// sound case (every factory program, settings at the corners of each loop;
// noise, an impulse, a tone, and noise added into a filled output, in uneven
// blocks) rendered on each path the build and processor offer, sample by
// sample and reading by reading. The reference itself keeps the fingerprints
// taken from the code before the paths existed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "family_support.h"
#include "processing_path_request.h"
#include "sound_cases.h"

namespace {

using namespace sound;

// A sample may move by 1e-4 of the rendering's peak (at least 1e-6); a reading by 1e-4.
constexpr float kSampleShare = 1e-4f;
constexpr float kSampleFloor = 1e-6f;
constexpr float kReadingTolerance = 1e-4f;

// For example, a peak of 0.8 allows 8e-5, while a peak of 0.001 would allow only 1e-7, so the 1e-6
// floor applies instead.
float sampleTolerance(float peak) { return std::max(kSampleShare * peak, kSampleFloor); }

// Holds the largest absolute difference found and the index where it first occurred; both stay 0
// when the vectors agree or are empty.
struct Deviation {
    float worst = 0.0f;
    std::size_t at = 0;
};

// Compares only the common length of the two vectors; callers check sizes separately where they
// matter.
Deviation worstDeviation(const std::vector<float>& a, const std::vector<float>& b) {
    Deviation d;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const float diff = std::fabs(a[i] - b[i]);
        // Every comparison with NaN is false, so a NaN difference enters this branch. Storing
        // infinity means no later finite difference can replace it, and the test's EXPECT_LE then
        // fails.
        if (!(diff <= d.worst)) {  // NaN counts as the worst
            d.worst = std::isnan(diff) ? INFINITY : diff;
            d.at = i;
        }
    }
    return d;
}

// The fingerprint file is read and parsed once, on first use. A repeated key keeps its last line,
// and an unreadable file leaves the table empty, so every lookup misses.
const std::map<std::string, Fingerprint>& fingerprints() {
    static const std::map<std::string, Fingerprint> table = [] {
        std::ifstream file(SOUND_FINGERPRINTS);
        std::stringstream text;
        text << file.rdbuf();
        std::map<std::string, Fingerprint> byKey;
        for (Fingerprint& f : parseFingerprints(text.str())) byKey[f.key] = std::move(f);
        return byKey;
    }();
    return table;
}

class SameSound : public testing::TestWithParam<std::string> {
protected:
    // The test parameter is a library path. A probe instance is created only to read the unique ID
    // that selects the cases and reading indices.
    void SetUp() override {
        std::string error;
        library = PluginLibrary::open(GetParam(), error);
        ASSERT_TRUE(library) << error;
        auto probe = PluginInstance::create(*library, error);
        ASSERT_TRUE(probe) << error;
        id = probe->uniqueId();
    }
    std::unique_ptr<PluginLibrary> library;
    VstInt32 id = 0;
};

// Each case is looked up under "<ID>/<case key>". The sample tolerance comes from the stored peak
// and covers the peak, levels and samples, while readings use the fixed reading tolerance.
TEST_P(SameSound, ReferenceKeepsTheFingerprintsOfTheCodeBefore) {
    const auto cases = casesFor(id);
    ASSERT_FALSE(cases.empty());
    const bool hasReference = availablePaths(*library) & pathBit(ProcessingPath::Reference);
    const std::size_t readingCount = readingIndices(id).size();
    for (const SoundCase& c : cases) {
        const std::string key = uniqueIdText(id) + "/" + c.key;
        const auto found = fingerprints().find(key);
        ASSERT_NE(found, fingerprints().end()) << "no fingerprint for " << key;
        const Fingerprint& before = found->second;
        // Without a reference path, -1 lets the plug-in choose its own path.
        const Rendering r = render(*library, c, hasReference ? static_cast<int>(ProcessingPath::Reference) : -1);
        const Fingerprint now = fingerprintOf(key, r, readingCount);
        const float tolerance = sampleTolerance(before.peak);
        EXPECT_NEAR(now.peak, before.peak, tolerance) << key;
        ASSERT_EQ(now.levels.size(), before.levels.size()) << key;
        for (std::size_t i = 0; i < now.levels.size(); ++i)
            EXPECT_NEAR(now.levels[i], before.levels[i], tolerance) << key << " level " << i;
        ASSERT_EQ(now.samples.size(), before.samples.size()) << key;
        for (std::size_t i = 0; i < now.samples.size(); ++i)
            EXPECT_NEAR(now.samples[i], before.samples[i], tolerance) << key << " sample " << i;
        ASSERT_EQ(now.readings.size(), before.readings.size()) << key;
        for (std::size_t i = 0; i < now.readings.size(); ++i)
            EXPECT_NEAR(now.readings[i], before.readings[i], kReadingTolerance) << key << " reading " << i;
    }
}

// Every offered path other than the reference is checked case by case against a reference
// rendering made fresh for that case.
TEST_P(SameSound, EveryPathSoundsAsTheReference) {
    const std::uint32_t paths = availablePaths(*library);
    ASSERT_TRUE(paths & pathBit(ProcessingPath::Reference)) << "the plug-in offers no reference path";
    int compared = 0;
    for (int path = 0; path < kProcessingPathCount; ++path) {
        if (path == static_cast<int>(ProcessingPath::Reference) || !(paths & (1u << path))) continue;
        float worstShare = 0.0f, worstReading = 0.0f;
        for (const SoundCase& c : casesFor(id)) {
            const Rendering reference = render(*library, c, static_cast<int>(ProcessingPath::Reference));
            const Rendering fast = render(*library, c, path);
            const float tolerance = sampleTolerance(reference.peak());
            const Deviation left = worstDeviation(fast.left, reference.left);
            const Deviation right = worstDeviation(fast.right, reference.right);
            EXPECT_LE(left.worst, tolerance) << c.key << " path " << path << ", left frame " << left.at;
            EXPECT_LE(right.worst, tolerance) << c.key << " path " << path << ", right frame " << right.at;
            ASSERT_EQ(fast.readings.size(), reference.readings.size());
            const Deviation readings = worstDeviation(fast.readings, reference.readings);
            EXPECT_LE(readings.worst, kReadingTolerance) << c.key << " path " << path << ", reading " << readings.at;
            // The reported share divides by the reference peak, with 1e-30 as the divisor for a
            // silent rendering.
            worstShare = std::max(worstShare, std::max(left.worst, right.worst) / std::max(reference.peak(), 1e-30f));
            worstReading = std::max(worstReading, readings.worst);
        }
        std::printf("%s path %d: worst sample deviation %.3g of the peak, worst reading %.3g\n",
                    pluginTestName(GetParam()).c_str(), path, static_cast<double>(worstShare),
                    static_cast<double>(worstReading));
        ++compared;
    }
    // The test skips only after the loop, so any failures recorded on other paths still stand.
    if (compared == 0) GTEST_SKIP() << "this processor runs only the reference path";
}

// One suite instance runs per built plug-in, named by pluginTestName.
INSTANTIATE_TEST_SUITE_P(Family, SameSound, testing::ValuesIn(builtPlugins()),
                         [](const auto& testInfo) { return pluginTestName(testInfo.param); });

}  // namespace
