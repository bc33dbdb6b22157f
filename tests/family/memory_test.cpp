// What an instance keeps: hosts scan and load plug-ins by the dozen, so each
// instance holds only what its sample rate needs, and nothing of its editor
// (no decoded skin) before the editor first opens. Measured as the growth of
// the process's resident set over many instances that have run long enough
// to touch all their buffers, in a process of its own that first hands back
// what earlier tests freed (it would otherwise be reused without growing the set).
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "family_support.h"
#include "plugin_host.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // shadow memory and redzones make the resident set meaningless
#else
constexpr bool kSanitized = false;
#endif

constexpr std::int64_t kBudget = 512 * 1024;
constexpr int kInstances = 24;
constexpr int kBlock = 512;

std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Two seconds of noise: longer than any buffer holds at 44.1 kHz, so every
// page of them has been written.
void runNoise(const PluginInstance& p) {
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    std::uint32_t seed = 7;
    for (int done = 0; done < 2 * 44100; done += kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            seed = seed * 1664525u + 1013904223u;
            inL[static_cast<std::size_t>(i)] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            inR[static_cast<std::size_t>(i)] = -inL[static_cast<std::size_t>(i)];
        }
        p.processReplacing(ins, outs, kBlock);
    }
}

// Resident bytes per instance, measured in a child process; -1 on failure.
std::int64_t residentPerInstance(const std::string& path) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        std::int64_t result = -1;
        std::string error;
        if (auto library = PluginLibrary::open(path, error)) {
            // A first instance brings in what the module shares (code, tables, the allocator's pools).
            if (auto first = PluginInstance::create(*library, error)) {
                first->start(44100.0f, kBlock);
                runNoise(*first);
            }
            malloc_trim(0);
            const std::int64_t before = residentBytes();
            std::vector<std::unique_ptr<PluginInstance>> instances;
            bool sized = true;
            for (int i = 0; i < kInstances; ++i) {
                instances.push_back(PluginInstance::create(*library, error));
                if (!instances.back()) _exit(1);
                const PluginInstance& p = *instances.back();
                p.start(44100.0f, kBlock);
                ERect* rect = nullptr;
                p.dispatch(effEditGetRect, 0, 0, &rect);  // a host asks for the size before opening
                sized = sized && rect && rect->right > rect->left && rect->bottom > rect->top;
                runNoise(p);
            }
            if (sized) result = (residentBytes() - before) / kInstances;
        }
        const ssize_t written = write(pipeEnds[1], &result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::int64_t result = -1;
    if (read(pipeEnds[0], &result, sizeof result) != sizeof result) result = -1;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

class Memory : public ::testing::TestWithParam<std::string> {};

TEST_P(Memory, AnInstanceKeepsAtMostHalfAMebibyteBeforeItsEditorOpens) {
    if (kSanitized) GTEST_SKIP() << "the resident set means nothing under a sanitizer";
    const std::int64_t perInstance = residentPerInstance(GetParam());
    ASSERT_GE(perInstance, 0) << "the measuring process failed, or an editor gave no size before opening";
    std::printf("%s: %lld KiB resident per instance\n", pluginTestName(GetParam()).c_str(),
                static_cast<long long>(perInstance / 1024));
    EXPECT_LE(perInstance, kBudget);
}

INSTANTIATE_TEST_SUITE_P(Plugins, Memory, ::testing::ValuesIn(builtPlugins()),
                         [](const auto& testInfo) { return pluginTestName(testInfo.param); });

}  // namespace
