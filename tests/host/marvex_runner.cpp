/*
 * Runs the built marvex program as a child process and captures its exit status, standard output
 * and standard error. It also provides libsndfile helpers that write and read interleaved float
 * audio, a temporary folder that deletes itself, and a newline counter. runMarvex sends the
 * child's two output streams into the files .stdout and .stderr inside workDir. It reads them back
 * once the child has ended and then deletes them, so any caller file with either name in workDir
 * is overwritten.
 */
#include "marvex_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The process's own environment block, walked to build the child's variables.
extern char** environ;

namespace {
// Reads the whole file into a string, with no check on whether the open succeeded.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

RunResult runMarvex(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                    const std::vector<std::string>& env) {
    // Files instead of pipes let the parent just wait and read afterwards. The child never blocks
    // on a full pipe that nobody is draining.
    const std::filesystem::path outPath = workDir / ".stdout", errPath = workDir / ".stderr";
    // argv[0] must be a usable path, because execve does no PATH search.
    std::vector<std::string> argStrings{MARVEX_EXE};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // The caller's variables, less the plug-in path and any that `env` sets.
    auto overridden = [&](const char* entry) {
        // An entry counts as overridden when it starts with some env entry's name plus '='. For
        // "DISPLAY=:5", eq is 7 and 8 characters "DISPLAY=" are compared, so "DISPLAYX=1" is kept.
        // Env entries without '=' override nothing.
        for (const std::string& e : env) {
            const std::size_t eq = e.find('=');
            if (eq != std::string::npos && std::strncmp(entry, e.c_str(), eq + 1) == 0) return true;
        }
        return false;
    };
    std::vector<std::string> envStrings;
    // 19 is the length of "MARVEX_PLUGIN_PATH=", so only that exact variable is dropped.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "MARVEX_PLUGIN_PATH=", 19) != 0 && !overridden(*e)) envStrings.emplace_back(*e);
    // Appended after the filtered caller variables, so each overridden name appears once, with the
    // env value.
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    // These pointers point into argStrings and envStrings, which must stay alive and unchanged
    // until execve.
    for (auto& s : argStrings) argv.push_back(s.data());
    for (auto& s : envStrings) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    // If fork fails (-1), the child block and the wait are both skipped. status stays -1 and
    // whatever the files hold is still read.
    const pid_t pid = fork();
    if (pid == 0) {
        // The files are opened before chdir, so a relative workDir is resolved against the
        // caller's current folder.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A setup failure exits with 127, the same code as a failed exec, so a run cannot tell
        // either apart from marvex itself returning 127.
        if (out < 0 || err < 0 || chdir(workDir.c_str()) != 0) _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // execve returns only on failure.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    // A child killed by a signal is not WIFEXITED and keeps status -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

void writeAudio(const std::filesystem::path& path, int rate, int channels, int format,
                const std::vector<float>& interleaved) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT_NE returns from this void function on failure, so nothing is written to a null
    // handle.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // The frame count drops any trailing partial frame: 7 samples in 2 channels give 3 frames.
    // channels must not be 0.
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
    EXPECT_EQ(sf_writef_float(file, interleaved.data(), frames), frames);
    sf_close(file);
}

AudioData readAudio(const std::filesystem::path& path) {
    AudioData data;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    // On failure the caller gets the zero-initialised AudioData, with no samples.
    if (!file) return data;
    data.rate = info.samplerate;
    data.channels = info.channels;
    data.format = info.format;
    // Sized to frames times channels so that sf_readf_float fills exactly info.frames interleaved
    // frames.
    data.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    EXPECT_EQ(sf_readf_float(file, data.samples.data(), info.frames), info.frames);
    sf_close(file);
    return data;
}

ScratchDir::ScratchDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "marvex-test-XXXXXX").string();
    // On failure dir stays empty: path() is empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) dir = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

int lineCount(const std::string& text) {
    int lines = 0;
    // Counts only '\n' characters: "a\nb" gives 1, because a last line without a newline is not
    // counted.
    for (char c : text) lines += c == '\n';
    return lines;
}
