// Running the built marvex program and handling the audio files it reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct RunResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs marvex with the arguments, in `workDir`. The caller's environment is
// not passed on as it is: whatever could change what marvex does (DISPLAY,
// HOME, the locale, the plug-in paths) is removed, HOME is `workDir`, and
// `env` (entries "NAME=value") then adds or replaces variables.
RunResult runMarvex(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                    const std::vector<std::string>& env = {});

// The environment runMarvex gives marvex: the caller's `inherited` entries
// without the ones above, then HOME=workDir, LC_ALL=C, then `env`, each
// replacing an entry of the same name.
std::vector<std::string> marvexEnvironment(const std::vector<std::string>& inherited,
                                           const std::filesystem::path& workDir, const std::vector<std::string>& env);

// marvex running in the background, for tests that act while it works.
class MarvexProcess {
public:
    MarvexProcess(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                  const std::vector<std::string>& env = {});
    ~MarvexProcess();  // kills and reaps it if still running
    MarvexProcess(const MarvexProcess&) = delete;
    MarvexProcess& operator=(const MarvexProcess&) = delete;

    // Polls until `done` is true (checked every 10 ms) or the timeout passes.
    template <typename Done>
    bool waitFor(Done done, double seconds = 10.0) {
        for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
            if (done()) return true;
            pause10ms();
        }
        return done();
    }
    std::string out() const;  // what it has written to stdout so far
    void signal(int number) const;
    // Waits for the end. status: exit status or -1; signal: the signal that
    // ended it, or 0.
    struct Ending {
        int status = -1;
        int signal = 0;
        std::string out, err;
    };
    Ending wait();

private:
    static void pause10ms();
    std::filesystem::path outPath, errPath;
    int pid = -1;
};

struct AudioData {
    int rate = 0;
    int channels = 0;
    int format = 0;  // libsndfile format
    std::vector<float> samples;  // interleaved
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    float at(std::size_t frame, int channel) const {
        return samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
    }
};

// Writes a WAV file; format is a full libsndfile format (e.g. WAV | FLOAT).
void writeAudio(const std::filesystem::path& path, int rate, int channels, int format,
                const std::vector<float>& interleaved);
AudioData readAudio(const std::filesystem::path& path);  // fails the test when unreadable

// A scratch folder removed at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return dir; }
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }

private:
    std::filesystem::path dir;
};

// Number of '\n'-terminated lines in a text.
int lineCount(const std::string& text);
