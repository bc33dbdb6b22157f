// Files that must not outlive an interrupted command. While a command writes
// OUT.partial, Ctrl-C (SIGINT), SIGTERM or SIGHUP removes it before the
// process ends by the same signal, so the shell still sees the interruption.
#pragma once

#include <string>

// Removes `path` if one of those signals arrives before forgetOnInterrupt.
// Returns a handle for forgetOnInterrupt; throws CommandError when no more
// files can be watched or the path is too long to keep.
int removeOnInterrupt(const std::string& path);
void forgetOnInterrupt(int handle);
