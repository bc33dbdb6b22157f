// How a group's child process and the validator talk, shared by the POSIX
// (fork) and Windows (CreateProcess) runners: the child sends one message a
// line on its results pipe; its stdout and stderr (the plug-in's messages) go
// to a second pipe that the parent summarises.
#pragma once

#include <cstddef>
#include <string>

#include "group_runner.h"

// A check begins, a report line, the group's end ("E done" or "E unloadable").
inline constexpr const char* kBegin = "B ";
inline constexpr const char* kResult = "R ";
inline constexpr const char* kEnd = "E ";
inline constexpr const char* kUnloadable = "unloadable";

// Runs the group's checks; true when the plug-in could not be loaded.
bool runChecks(const CheckGroup& group, GroupContext& ctx);

// The child's side: runs the group and sends every message through `send`.
void runGroupChecks(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                    const std::vector<std::string>& all, const std::function<void(const std::string&)>& send);

// The parent's view of a running group.
struct ChildWatch {
    std::string current;  // the check that began last
    bool currentDone = true;
    bool ended = false;  // the group said it finished
    bool unloadable = false;
    std::string pending;  // an incomplete line

    // Takes what arrived on the results pipe; prints and counts report lines.
    void receive(const char* data, std::size_t size, const LinePrinter& print, Tally& tally);
    void take(const std::string& line, const LinePrinter& print, Tally& tally);
};

// The group's last lines once its process is gone: `problem` (a crash, a
// timeout, an exit status; empty when the process ended normally) or what the
// messages lack fails the check that was running, then the plug-in's output.
void finishGroup(const CheckGroup& group, const ChildWatch& watch, const OutputDigest& digest, std::string problem,
                 GroupOutcome& outcome, const LinePrinter& print);
