// Interleaved audio flowing into and out of a render: files, the demo signal.
#pragma once

#include <cstddef>
#include <cstdint>

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual int channels() const = 0;
    virtual int sampleRate() const = 0;
    // Total frames, or -1 when the source cannot tell in advance.
    virtual std::int64_t frames() const = 0;
    // Fills up to `count` frames; fewer only at the end.
    virtual std::size_t read(float* interleaved, std::size_t count) = 0;
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual int channels() const = 0;
    virtual void write(const float* interleaved, std::size_t count) = 0;
};
