// WAV files read and written by marvex itself, where it has no libsndfile
// (Windows): 8, 16, 24 and 32-bit PCM and 32 and 64-bit float, plain or
// WAVE_FORMAT_EXTENSIBLE, any number of channels. Samples convert to and from
// float exactly as libsndfile converts them (clipping what lies beyond full
// scale), so a render reads and writes the same numbers on both systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

enum class WavEncoding { Pcm8, Pcm16, Pcm24, Pcm32, Float32, Float64 };

struct WavFormat {
    WavEncoding encoding = WavEncoding::Pcm16;
    int channels = 2;
    int sampleRate = 44100;

    int bytesPerSample() const;
    int blockAlign() const { return bytesPerSample() * channels; }
    bool isFloat() const { return encoding == WavEncoding::Float32 || encoding == WavEncoding::Float64; }
};

// Why a file could not be read or written as WAV; the text completes
// "not a readable audio file (...)".
struct WavError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class WavDecoder {
public:
    // Reads the header. Throws WavError for anything that is not a WAV file
    // marvex can read.
    explicit WavDecoder(const std::filesystem::path& path);

    const WavFormat& format() const { return wav; }
    // Frames the file holds: what the header announces, or less when the
    // data was cut off (or its header was written by a streaming tool).
    std::int64_t frames() const { return available; }
    // Converts up to `count` frames to float; fewer only at the end. Throws
    // WavError when the file cannot be read.
    std::size_t read(float* interleaved, std::size_t count);

private:
    std::ifstream in;
    WavFormat wav;
    std::int64_t available = 0;
    std::int64_t position = 0;
    std::vector<unsigned char> raw;
};

// Encoding, for a writer that completes the header at the end: the header is
// always the same size, so the final one replaces a provisional one.
class WavEncoder {
public:
    // Only the formats marvex writes: 16 and 24-bit PCM and 32-bit float, at
    // most 65535 channels. Throws WavError otherwise.
    explicit WavEncoder(const WavFormat& format);
    const WavFormat& format() const { return wav; }

    // The header for `frames` frames of audio. Throws WavError when that much
    // audio exceeds what a WAV file's 32-bit sizes can describe.
    std::vector<unsigned char> header(std::uint64_t frames) const;
    // Appends `count` frames of interleaved float samples, converted.
    void encode(const float* interleaved, std::size_t count, std::vector<unsigned char>& out) const;
    // The most frames a file of this format can hold.
    std::uint64_t maxFrames() const;

private:
    WavFormat wav;
};
