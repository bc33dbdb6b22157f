// The process's arguments and console as marvex sees them: UTF-8 text on
// both systems.
#pragma once

#include <string>
#include <vector>

// Every argument, the program's name first. On Windows they are read wide
// from the command line (argv holds them in the ANSI code page), and the
// console is switched to UTF-8 output, with \n line ends as on Linux.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// True when stderr is a terminal (a console on Windows).
bool stderrIsTerminal();
