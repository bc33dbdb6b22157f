#include "delay_line.h"

#include <algorithm>
#include <cstdlib>

// calloc: the zeroed pages of a large ring are only touched when first used.
DelayLine::DelayLine(std::int32_t capacity) {
    if (capacity > 0) {
        samples.reset(static_cast<float*>(std::calloc(static_cast<std::size_t>(capacity), sizeof(float))));
        if (samples) storageSize = capacity;
    }
}

void DelayLine::FreeDeleter::operator()(float* p) const { std::free(p); }

void DelayLine::clear(std::int32_t positions) noexcept {
    if (samples) std::fill_n(samples.get(), std::clamp(positions, 0, storageSize), 0.0f);
    writeIndex = 0;
}

void DelayLine::setLength(std::int32_t positions) {
    if (positions > storageSize) positions = storageSize;
    ringLength = positions;
}
