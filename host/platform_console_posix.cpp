/*
 * Returns argv unchanged as the argument list and asks isatty whether stderr is a terminal.
 */
#include <unistd.h>

#include "platform_console.h"

std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }
