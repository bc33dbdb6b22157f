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

// Runs marvex with the arguments, in `workDir`, without $MARVEX_PLUGIN_PATH
// unless `env` sets it (entries "NAME=value", which replace the caller's).
RunResult runMarvex(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                    const std::vector<std::string>& env = {});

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
