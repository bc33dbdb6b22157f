// The marvex commands. Each takes the arguments after its name, writes its
// report to stdout and notes to stderr, returns the exit status and throws
// UsageError or CommandError to stop with a one-line message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using Arguments = std::vector<std::string>;

int runInfo(const Arguments& args);
int runRender(const Arguments& args);
int runDemo(const Arguments& args);
int runBench(const Arguments& args);
int runValidate(const Arguments& args);
int runScreenshot(const Arguments& args);
int runEdit(const Arguments& args);

// Help texts; commandUsage returns an empty view for an unknown command.
std::string_view generalUsage();
std::string_view commandUsage(std::string_view command);

// Prints "marvex: note: <text>" on stderr.
void printNote(const std::string& text);
