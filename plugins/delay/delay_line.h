// The delay's circular buffer, shared by both channels, made for one sample
// rate: one second of frames, two positions each. A new rate gets a new line
// (see RateStorage), so the storage follows the rate without ever changing
// size under a running block.
#pragma once

#include <cstdint>
#include <memory>

class DelayLine {
public:
    // Zero-filled here, so the audio thread never touches a page first; no
    // storage (length 0) when the memory could not be had. serial tells this
    // line from the one before it, even at the same address.
    DelayLine(std::int32_t positions, std::uint32_t serial);

    std::int32_t length() const { return ringLength; }
    float* data() { return samples.get(); }
    // Silences the ring and restarts writing at 0. Audio thread only.
    void clear() noexcept;

    const std::uint32_t serial;
    // Next position to write; kept below length() by the processing loop.
    std::int32_t writeIndex = 0;

private:
    std::unique_ptr<float[]> samples;
    std::int32_t ringLength = 0;
};
