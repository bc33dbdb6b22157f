// Windows has no fork: a check that would run in a process of its own runs in
// the group's process, which is a child of its own already (see
// group_runner_windows.cpp). A crash there fails the running check and ends
// the group's remaining checks.
#include "isolated_check.h"

Verdict isolatedCheck(const std::function<Verdict()>& body, double) { return body(); }
