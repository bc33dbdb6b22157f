// Running one check group: in a child process of its own (the plug-in's
// crashes, hangs and exits stay there) or, for debuggers, in this process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "validate.h"

struct GroupOutcome {
    Tally tally;
    bool unloadable = false;
};

using LinePrinter = std::function<void(const std::string& line)>;

// Runs the group in a child process with its own process group. The child's
// stdout and stderr (the plug-in's messages) are captured and summarised after
// the group's results. A group fails the check it was in when its process
// crashes, exits early (even with status 0), or outlives the timeout; then the
// whole process group is killed.
GroupOutcome runGroupForked(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                            const std::vector<std::string>& all, const LinePrinter& print);

#ifdef _WIN32
// Where there is no fork (Windows) the child is marvex itself, started with a
// hidden command: these arguments, kGroupChildCommand first.
inline constexpr const char* kGroupChildCommand = "--validate-group";
std::vector<std::string> groupChildArguments(const CheckGroup& group, const ValidateOptions& options,
                                             const std::string& path, const std::vector<std::string>& all,
                                             std::uintptr_t resultsHandle);
// The hidden command, with the arguments after its name. Never returns normally.
int runValidateGroupChild(const std::vector<std::string>& args);
// The child's work once its arguments are read: the group's checks, reported
// on the results pipe (a handle inherited from the parent).
int runGroupChild(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                  const std::vector<std::string>& all, std::uintptr_t resultsHandle);
#endif

// The same in this process. A plug-in that calls exit() still gets its FAIL
// line, and marvex then ends with status 1.
GroupOutcome runGroupInProcess(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                               const std::vector<std::string>& all, const LinePrinter& print);

// What a plug-in wrote to stdout and stderr during a group: the number of
// lines and the first few, each cut to a readable length. A noisy plug-in can
// write megabytes; only this much is kept.
class OutputDigest {
public:
    explicit OutputDigest(std::size_t keepLines = 20) : keep(keepLines) {}
    void add(const char* data, std::size_t size);
    long lines() const { return complete + (partial ? 1 : 0); }
    const std::vector<std::string>& firstLines() const { return first; }
    // Report lines (indented, so that no tally counts them): the count, then
    // up to `show` of the first lines. Empty when the plug-in was quiet.
    std::vector<std::string> summary(const std::string& group, std::size_t show) const;

private:
    static constexpr std::size_t kMaxLineLength = 160;
    std::size_t keep;
    long complete = 0;
    bool partial = false;  // an unterminated line is pending
    std::string current;
    std::vector<std::string> first;
};
