#include "tail_watch.h"

#include <algorithm>

void TailWatch::inputFrame(float inputPeak, float outputPeak) {
    const bool inputQuiet = inputPeak < threshold;
    const bool outputQuiet = outputPeak < threshold;
    inputHeard = inputHeard || !inputQuiet;
    outputHeard = outputHeard || !outputQuiet;
    if (!inputQuiet) {
        silentRun = 0;
    } else if (outputQuiet) {
        ++silentRun;
    } else {
        // Sound with no input to cause it: an echo, after silentRun quiet frames.
        echoGap = std::max(echoGap, silentRun);
        silentRun = 0;
    }
    tailQuietRun = outputQuiet ? tailQuietRun + 1 : 0;
}

void TailWatch::tailFrame(float outputPeak) {
    inputFrame(0.0f, outputPeak);
    ++tailFrames;
}

std::int64_t TailWatch::framesStillNeeded() const {
    // Quiet frames count only once the input is over.
    const std::int64_t quietInTail = std::min(tailQuietRun, tailFrames);
    const bool awaitingResponse = inputHeard && !outputHeard;
    const std::int64_t wanted = awaitingResponse ? std::max(minimumQuiet, responseWait) : minimumQuiet + echoGap;
    return std::max<std::int64_t>(wanted - quietInTail, 0);
}
