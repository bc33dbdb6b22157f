/*
 * Owns the ring's storage: allocated zero-filled without throwing, so a failed allocation or a
 * nonpositive size leaves length 0; clear() silences it.
 */
#include "delay_line.h"

#include <algorithm>
#include <new>

DelayLine::DelayLine(std::int32_t positions, std::uint32_t number) : serial(number) {
    if (positions <= 0) return;
    samples.reset(new (std::nothrow) float[static_cast<std::size_t>(positions)]());
    if (samples) ringLength = positions;
}

void DelayLine::clear() noexcept {
    if (samples) std::fill_n(samples.get(), ringLength, 0.0f);
    writeIndex = 0;
}
