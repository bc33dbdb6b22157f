// The shared end-to-end tests' runner (tests/host/marvex_runner.h) on
// Windows: marvex.exe started with CreateProcessW in the test's folder, its
// output in files, audio through marvex's own WAV codec.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "marvex_runner.h"
#include "platform_windows.h"
#include "sndfile.h"
#include "wav_codec.h"

namespace {

// The whole file as a string; a file that cannot be opened gives an empty string.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Variables that would make a test's outcome depend on who runs it.
constexpr const char* kDroppedVariables[] = {"MARVEX_PLUGIN_PATH", "VST_PATH", "LXVST_PATH", "HOME", "LANG", "LC_ALL"};

// The search starts at index 1 so that the Windows per-drive entries, which begin with '=', keep
// it in their name: "=C:=C:\x" gives "=C:". An entry with no '=' is all name.
std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=', 1)); }

// Compares names ordinally, ignoring case, as Windows does for environment names, so "Home" and
// "HOME" count as one variable.
bool sameName(const std::string& a, const std::string& b) {
    return CompareStringOrdinal(wideFromUtf8(a).c_str(), -1, wideFromUtf8(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Removes every entry with the same name in any case, then appends the new one, so the last
// setting wins and no name appears twice.
void setEntry(std::vector<std::string>& environment, const std::string& entry) {
    const std::string name = nameOf(entry);
    std::erase_if(environment, [&](const std::string& e) { return sameName(nameOf(e), name); });
    environment.push_back(entry);
}

// The environment block is a run of null-terminated strings that ends with an empty string; each
// one is converted to UTF-8 and the block is then freed.
std::vector<std::string> callerEnvironment() {
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* e = block; e && *e; e += wcslen(e) + 1) entries.push_back(utf8FromWide(e));
    if (block) FreeEnvironmentStringsW(block);
    return entries;
}

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring quoted(const std::wstring& arg) {
    // An empty argument still gets quotes, since otherwise it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') ++i, ++backslashes;
        if (i == arg.size()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        out.append(arg[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        out += arg[i];
    }
    return out + L"\"";
}

// The handle is inheritable so the child can use it as stdout or stderr. CREATE_ALWAYS truncates
// what an earlier run left, and the share flags let out() read the file while the child is still
// writing.
HANDLE outputFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The processes started, by id: the shared header keeps only an int.
std::map<int, HANDLE>& processes() {
    static std::map<int, HANDLE> all;
    return all;
}

// The executable, quoted, starts the command line so that the child sees it as argv[0]. The
// environment block holds UTF-16 entries, each ending in a null, plus one final null;
// CREATE_UNICODE_ENVIRONMENT tells Windows to read it as wide characters.
int spawnMarvex(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                const std::vector<std::string>& env, const std::filesystem::path& outPath,
                const std::filesystem::path& errPath) {
    const std::wstring exe = wideFromUtf8(MARVEX_EXE);
    std::wstring commandLine = quoted(exe);
    for (const std::string& arg : args) commandLine += L" " + quoted(wideFromUtf8(arg));
    std::wstring block;
    for (const std::string& entry : marvexEnvironment(callerEnvironment(), workDir, env))
        block += wideFromUtf8(entry) + L'\0';
    block += L'\0';

    HANDLE out = outputFile(outPath), err = outputFile(errPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION child{};
    // CREATE_NEW_PROCESS_GROUP makes the child's id a process group id, which signal() needs in
    // order to send it Ctrl-Break.
    const BOOL started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, block.data(),
                                        workDir.c_str(), &startup, &child);
    // The child has inherited its own copies of the handles, so the parent's copies can be closed;
    // the files stay open in the child.
    CloseHandle(out);
    CloseHandle(err);
    EXPECT_TRUE(started) << "cannot start " << MARVEX_EXE << ": error " << GetLastError();
    if (!started) return -1;
    // Only the process handle is kept, under the process id, for wait() and the destructor; the
    // thread handle is not used.
    CloseHandle(child.hThread);
    processes()[static_cast<int>(child.dwProcessId)] = child.hProcess;
    return static_cast<int>(child.dwProcessId);
}

}  // namespace

// Inherited variables that could change the outcome are dropped by name in any case. HOME is then
// set to the working folder, and the test's own entries come last, so they override both, HOME
// included.
std::vector<std::string> marvexEnvironment(const std::vector<std::string>& inherited,
                                           const std::filesystem::path& workDir, const std::vector<std::string>& env) {
    std::vector<std::string> entries;
    for (const std::string& entry : inherited) {
        const std::string name = nameOf(entry);
        const bool dropped = std::any_of(std::begin(kDroppedVariables), std::end(kDroppedVariables),
                                         [&](const char* d) { return sameName(name, d); });
        if (!dropped) entries.push_back(entry);
    }
    setEntry(entries, "HOME=" + utf8FromWide(workDir.wstring()));
    for (const std::string& entry : env) setEntry(entries, entry);
    return entries;
}

// Starts the process and blocks until it ends, however long it takes.
RunResult runMarvex(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                    const std::vector<std::string>& env) {
    MarvexProcess process(args, workDir, env);
    const MarvexProcess::Ending ending = process.wait();
    return {ending.status, ending.out, ending.err};
}

MarvexProcess::MarvexProcess(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                             const std::vector<std::string>& env)
    : outPath(workDir / ".stdout"), errPath(workDir / ".stderr") {
    // A failed start leaves pid at -1, which wait() and the destructor treat as no process.
    pid = spawnMarvex(args, workDir, env, outPath, errPath);
}

// A process not yet waited for is killed with status 1 and reaped. After wait() the id is no
// longer in the map, so this returns at once.
MarvexProcess::~MarvexProcess() {
    const auto found = processes().find(pid);
    if (found == processes().end()) return;
    TerminateProcess(found->second, 1);
    WaitForSingleObject(found->second, INFINITE);
    CloseHandle(found->second);
    processes().erase(found);
}

void MarvexProcess::pause10ms() { Sleep(10); }

std::string MarvexProcess::out() const { return slurp(outPath); }

// Any signal number stands for Ctrl-Break, the console's interruption that
// reaches a process group of its own.
void MarvexProcess::signal(int) const {
    if (pid > 0) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(pid));
}

// Waits with no time limit. The exit code becomes the status, and its captured output is read
// before the two files are deleted.
MarvexProcess::Ending MarvexProcess::wait() {
    Ending ending;
    const auto found = processes().find(pid);
    if (found != processes().end()) {
        WaitForSingleObject(found->second, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(found->second, &code)) ending.status = static_cast<int>(code);
        // Ended by Ctrl-C or Ctrl-Break: the interruption, as a signal on Linux.
        if (code == STATUS_CONTROL_C_EXIT) {
            ending.status = -1;
            ending.signal = 2;
        }
        CloseHandle(found->second);
        processes().erase(found);
    }
    // Clears the id so that signal() and the destructor do nothing after the process has been
    // reaped.
    pid = -1;
    ending.out = slurp(outPath);
    ending.err = slurp(errPath);
    std::error_code ignored;
    std::filesystem::remove(outPath, ignored);
    std::filesystem::remove(errPath, ignored);
    return ending;
}

// Only PCM 16 and PCM 24 keep their encoding; every other subtype, PCM_32 included, is written as
// 32-bit float.
void writeAudio(const std::filesystem::path& path, int rate, int channels, int format,
                const std::vector<float>& interleaved) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    const WavEncoding encoding = subtype == SF_FORMAT_PCM_16   ? WavEncoding::Pcm16
                                 : subtype == SF_FORMAT_PCM_24 ? WavEncoding::Pcm24
                                                               : WavEncoding::Float32;
    // ASSERT_EQ returns from this function on failure, so nothing is written for a non-WAV format.
    ASSERT_EQ(format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV) << "only WAV files here";
    const WavEncoder encoder({encoding, channels, rate});
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    std::vector<unsigned char> bytes = encoder.header(frames);
    encoder.encode(interleaved.data(), frames, bytes);
    // An odd byte count, possible with 3 bytes per sample, is padded to an even length as RIFF
    // requires.
    if (bytes.size() % 2) bytes.push_back(0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Decodes the whole file and reports its format as libsndfile numbers, so the shared tests can
// compare them. A WavError becomes a test failure and returns the data as filled so far.
AudioData readAudio(const std::filesystem::path& path) {
    AudioData data;
    try {
        WavDecoder decoder(path);
        static const std::map<WavEncoding, int> kSubtypes = {
            {WavEncoding::Pcm8, SF_FORMAT_PCM_U8},   {WavEncoding::Pcm16, SF_FORMAT_PCM_16},
            {WavEncoding::Pcm24, SF_FORMAT_PCM_24},  {WavEncoding::Pcm32, SF_FORMAT_PCM_32},
            {WavEncoding::Float32, SF_FORMAT_FLOAT}, {WavEncoding::Float64, SF_FORMAT_DOUBLE}};
        data.rate = decoder.format().sampleRate;
        data.channels = decoder.format().channels;
        data.format = SF_FORMAT_WAV | kSubtypes.at(decoder.format().encoding);
        data.samples.resize(static_cast<std::size_t>(decoder.frames()) * static_cast<std::size_t>(data.channels));
        // read must deliver every frame the header promised, interleaved.
        EXPECT_EQ(decoder.read(data.samples.data(), static_cast<std::size_t>(decoder.frames())),
                  static_cast<std::size_t>(decoder.frames()));
    } catch (const WavError& e) {
        ADD_FAILURE() << path << ": " << e.what();
    }
    return data;
}

// The name combines the process id with a count kept per process, so concurrent test processes and
// successive scratch folders in one process never share a folder.
ScratchDir::ScratchDir() {
    static int count = 0;
    dir = std::filesystem::temp_directory_path() /
          ("marvex-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count));
    std::filesystem::create_directories(dir);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps removal failures from throwing out of the destructor.
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

// Counts newline characters, so a last line with no newline is not counted: "a\nb" gives 1.
int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}
