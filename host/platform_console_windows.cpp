/*
 * Rebuilds the arguments as UTF-8 from the wide command line. Switches console output to UTF-8 and
 * restores the previous output code page at exit.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "platform_console.h"
#include "platform_windows.h"

namespace {

UINT originalOutputCodePage = 0;

void restoreCodePage() {
    if (originalOutputCodePage) SetConsoleOutputCP(originalOutputCodePage);
}

}  // namespace

std::vector<std::string> commandLineArguments(int, char**) {
    // Output bytes as written: UTF-8, lines ending in \n.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A zero reply is left alone, so nothing is switched and no restore is registered.
    if (const UINT current = GetConsoleOutputCP(); current != 0 && current != CP_UTF8) {
        originalOutputCodePage = current;
        SetConsoleOutputCP(CP_UTF8);
        std::atexit(restoreCodePage);
    }
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // If CommandLineToArgvW fails the list stays empty. main then dispatches nothing and prints
    // usage.
    for (int i = 0; wide && i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
    if (wide) LocalFree(wide);
    return arguments;
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
