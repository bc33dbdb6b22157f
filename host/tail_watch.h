// When a render's tail has rung out. After the input ends the output must
// stay below a threshold (-90 dBFS) for a minimum time (200 ms); when the
// output has come back on its own after a longer silence (a delay's next
// echo), the wait grows by that silence, so no echo above the threshold is
// cut off. A plug-in that has not answered the input at all yet (a delay
// longer than a short input) is waited for longer (5 s).
#pragma once

#include <cstdint>

// Linear level of -90 dBFS.
constexpr float kTailThreshold = 3.16227766e-5f;

class TailWatch {
public:
    TailWatch(std::int64_t minimumQuietFrames, std::int64_t responseWaitFrames, float quietBelow = kTailThreshold)
        : minimumQuiet(minimumQuietFrames), responseWait(responseWaitFrames), threshold(quietBelow) {}

    // One frame while the input lasts; peaks are the largest magnitudes over
    // the channels.
    void inputFrame(float inputPeak, float outputPeak);
    // One frame of the tail (the input is silence).
    void tailFrame(float outputPeak);

    // Tail frames still to render before the tail can have rung out; 0 when it has.
    std::int64_t framesStillNeeded() const;
    // The longest silence after which the output came back by itself.
    std::int64_t longestEchoGap() const { return echoGap; }

private:
    std::int64_t minimumQuiet;
    std::int64_t responseWait;
    float threshold;
    bool inputHeard = false;
    bool outputHeard = false;
    std::int64_t silentRun = 0;  // frames with both input and output below the threshold
    std::int64_t echoGap = 0;
    std::int64_t tailFrames = 0;
    std::int64_t tailQuietRun = 0;  // quiet output frames at the end of the tail
};
