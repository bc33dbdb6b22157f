// Runs one check in a child process of its own, so that a plug-in crashing
// there fails that check alone and the group's other checks still run.
#pragma once

#include <functional>

#include "validate.h"

// The child runs `body` and reports its verdict; a crash, an early exit or a
// hang (beyond `timeoutSeconds`) is the check's failure. The child must not
// use anything of the parent's that cannot survive a fork (such as an X
// connection): `body` opens its own.
Verdict isolatedCheck(const std::function<Verdict()>& body, double timeoutSeconds = 60.0);
