// The two ways a command stops early. Both carry a one-line message for stderr.
#pragma once

#include <stdexcept>

// The command line itself is wrong (unknown option, bad number, missing
// argument): exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command line was fine but the work failed (missing file, unloadable
// plug-in, unknown program or parameter): exit status 1.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
