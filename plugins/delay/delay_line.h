// The delay's circular buffer, shared by both channels. Storage is reserved
// once for the highest supported rate; the length in use follows the host's
// rate without reallocating, so a rate change never races with processing
// over freed memory.
#pragma once

#include <cstdint>
#include <memory>

#include "relaxed.h"

class DelayLine {
public:
    explicit DelayLine(std::int32_t capacity);

    std::int32_t capacity() const { return storageSize; }
    // 0 or less means no storage is in use.
    std::int32_t length() const { return ringLength; }
    void setLength(std::int32_t positions);

    float* data() { return samples.get(); }
    // Silences the positions in use, the first `positions` of them, and
    // restarts writing at 0. Audio thread only.
    void clear(std::int32_t positions) noexcept;
    // Next position to write; kept below length() by the processing loop.
    std::int32_t writeIndex = 0;

private:
    struct FreeDeleter {
        void operator()(float* p) const;
    };
    std::unique_ptr<float[], FreeDeleter> samples;
    std::int32_t storageSize = 0;
    Relaxed<std::int32_t> ringLength{0};
};
