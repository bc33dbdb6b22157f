// marvex: renders audio through VST 2.x plug-ins, lists their programs and
// parameters, benchmarks and validates them. This file only dispatches and reports errors.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "cli_errors.h"
#include "commands.h"
#include "group_runner.h"
#include "platform_console.h"

#ifndef MARVEX_VERSION
// Used when the build supplies no version, so --version still prints something.
#define MARVEX_VERSION "0"
#endif

namespace {

// With no argument, prints the general usage. Otherwise prints that command's usage, where an
// empty usage means there is no such command.
int runHelp(const Arguments& args) {
    if (args.empty()) {
        std::fputs(generalUsage().data(), stdout);
        return 0;
    }
    const std::string_view usage = commandUsage(args[0]);
    if (usage.empty()) throw UsageError("no command '" + args[0] + "' (see 'marvex help')");
    std::fputs(usage.data(), stdout);
    return 0;
}

int dispatch(const Arguments& all) {
    if (all.empty()) {
        std::fputs(generalUsage().data(), stderr);
        // No command at all prints usage to stderr and returns 2, the same status main uses for
        // usage errors.
        return 2;
    }
    const std::string& command = all[0];
    // Each command receives only the arguments after its name.
    const Arguments args(all.begin() + 1, all.end());
    if (command == "info") return runInfo(args);
    if (command == "render") return runRender(args);
    if (command == "demo") return runDemo(args);
    if (command == "bench") return runBench(args);
    if (command == "validate") return runValidate(args);
    if (command == "screenshot") return runScreenshot(args);
    if (command == "edit") return runEdit(args);
    if (command == "help" || command == "--help" || command == "-h") return runHelp(args);
#ifdef _WIN32
    // The grouped-validation child command is recognized only in Windows builds.
    if (command == kGroupChildCommand) return runValidateGroupChild(args);
#endif
    if (command == "--version") {
        std::printf("marvex %s\n", MARVEX_VERSION);
        return 0;
    }
    throw UsageError("unknown command '" + command + "' (see 'marvex help')");
}

// Messages may quote text from libraries or plug-ins: keep them on one line.
void printError(const char* message) {
    // Newlines and carriage returns become spaces and trailing spaces are dropped, so "bad file\n"
    // prints as "marvex: bad file".
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // stdout is flushed first, so earlier output comes before the error when both streams share a
    // terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "marvex: %s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Arguments all = commandLineArguments(argc, argv);
        // The program name is dropped before dispatch. An empty list is passed on as it is, and
        // dispatch then prints usage.
        return dispatch(Arguments(all.begin() + (all.empty() ? 0 : 1), all.end()));
    } catch (const UsageError& e) {
        printError(e.what());
        return 2;
    } catch (const std::bad_alloc&) {
        printError("out of memory");
    } catch (const std::exception& e) {
        printError(e.what());
    } catch (...) {
        printError("unexpected failure");
    }
    return 1;
}
