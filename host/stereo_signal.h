// A stereo signal held in memory (the demo input), and a source reading it.
#pragma once

#include <algorithm>
#include <vector>

#include "frame_stream.h"

// Right must be at least as long as left, because frames() counts only left and read() indexes
// both channels with the same position.
struct StereoSignal {
    int sampleRate = 44100;
    std::vector<float> left;
    std::vector<float> right;

    std::size_t frames() const { return left.size(); }
};

class StereoSignalSource : public FrameSource {
public:
    explicit StereoSignalSource(const StereoSignal& s) : signal(s) {}
    int channels() const override { return 2; }
    int sampleRate() const override { return signal.sampleRate; }
    std::int64_t frames() const override { return static_cast<std::int64_t>(signal.frames()); }
    std::size_t read(float* interleaved, std::size_t count) override {
        // Clamps to the frames left, so reads at the end return 0. For example, 1000 frames,
        // position 900 and count 512 give 100 frames, which is 200 floats written L,R,L,R.
        const std::size_t n = std::min(count, signal.frames() - position);
        for (std::size_t i = 0; i < n; ++i) {
            interleaved[2 * i] = signal.left[position + i];
            interleaved[2 * i + 1] = signal.right[position + i];
        }
        position += n;
        return n;
    }

private:
    // This is a reference, so the StereoSignal must outlive this source.
    const StereoSignal& signal;
    std::size_t position = 0;
};
