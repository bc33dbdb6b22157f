#include "marvex_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

namespace {

// Variables that would make a test's outcome depend on who runs it.
constexpr const char* kDroppedVariables[] = {"MARVEX_PLUGIN_PATH", "VST_PATH", "LXVST_PATH", "DISPLAY", "HOME",
                                            "XAUTHORITY", "LANG", "LANGUAGE", "LC_ALL"};

std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

void setEntry(std::vector<std::string>& environment, const std::string& entry) {
    const std::string name = nameOf(entry);
    std::erase_if(environment, [&](const std::string& e) { return nameOf(e) == name; });
    environment.push_back(entry);
}

std::vector<std::string> callerEnvironment() {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) entries.emplace_back(*e);
    return entries;
}

// Starts marvex with stdout and stderr going to files; returns its pid.
int spawnMarvex(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                const std::vector<std::string>& env, const std::filesystem::path& outPath,
                const std::filesystem::path& errPath) {
    std::vector<std::string> argStrings{MARVEX_EXE};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = marvexEnvironment(callerEnvironment(), workDir, env);
    std::vector<char*> argv, envp;
    for (auto& s : argStrings) argv.push_back(s.data());
    for (auto& s : envStrings) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(workDir.c_str()) != 0) _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

}  // namespace

std::vector<std::string> marvexEnvironment(const std::vector<std::string>& inherited,
                                           const std::filesystem::path& workDir, const std::vector<std::string>& env) {
    std::vector<std::string> entries;
    for (const std::string& entry : inherited) {
        const std::string name = nameOf(entry);
        const bool dropped = name.rfind("LC_", 0) == 0 ||
                             std::any_of(std::begin(kDroppedVariables), std::end(kDroppedVariables),
                                         [&](const char* d) { return name == d; });
        if (!dropped) entries.push_back(entry);
    }
    setEntry(entries, "HOME=" + workDir.string());
    setEntry(entries, "LC_ALL=C");
    for (const std::string& entry : env) setEntry(entries, entry);
    return entries;
}

RunResult runMarvex(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                    const std::vector<std::string>& env) {
    MarvexProcess process(args, workDir, env);
    const MarvexProcess::Ending ending = process.wait();
    return {ending.status, ending.out, ending.err};
}

MarvexProcess::MarvexProcess(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                             const std::vector<std::string>& env)
    : outPath(workDir / ".stdout"), errPath(workDir / ".stderr") {
    pid = spawnMarvex(args, workDir, env, outPath, errPath);
}

MarvexProcess::~MarvexProcess() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void MarvexProcess::pause10ms() { usleep(10000); }

std::string MarvexProcess::out() const { return slurp(outPath); }

void MarvexProcess::signal(int number) const {
    if (pid > 0) kill(pid, number);
}

MarvexProcess::Ending MarvexProcess::wait() {
    Ending ending;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) ending.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    }
    pid = -1;
    ending.out = slurp(outPath);
    ending.err = slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return ending;
}

void writeAudio(const std::filesystem::path& path, int rate, int channels, int format,
                const std::vector<float>& interleaved) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
    EXPECT_EQ(sf_writef_float(file, interleaved.data(), frames), frames);
    sf_close(file);
}

AudioData readAudio(const std::filesystem::path& path) {
    AudioData data;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!file) return data;
    data.rate = info.samplerate;
    data.channels = info.channels;
    data.format = info.format;
    data.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    EXPECT_EQ(sf_readf_float(file, data.samples.data(), info.frames), info.frames);
    sf_close(file);
    return data;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "marvex-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}
