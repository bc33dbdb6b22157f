/*
 * Converts WAV files to and from interleaved float samples. WavDecoder walks the RIFF chunks once
 * in its constructor: it takes the format from the "fmt " chunk, counts the whole frames in the
 * "data" chunk and leaves the stream at the first data byte. After that, read() only pulls frames
 * in sequence and converts them. WavEncoder checks a format once; header() then builds the
 * complete header for a known frame count, and encode() appends converted sample bytes, which the
 * caller joins to the header. Multi-byte values are assembled and emitted byte by byte in
 * little-endian order, whatever the host's byte order.
 */
#include "wav_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Format tags as stored in the fmt chunk; the extensible tag defers to a sub-format whose first
// two bytes hold one of the other two tags.
constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// The GUID of an extensible format's sub-format, after its first two bytes
// (which hold the plain format tag).
constexpr unsigned char kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Caps the chunk walk, so a file made of endless small chunks still ends in an error.
constexpr int kMaxChunks = 256;

// Assembled from single bytes, so the result is the same on any host byte order.
std::uint16_t little16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t little32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put16(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    // Low half first, giving little-endian order.
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}
void putTag(std::vector<unsigned char>& out, const char* tag) {
    // Copies exactly four bytes, so the tag must have at least four characters.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

std::string tagText(std::uint16_t tag) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", tag);
    return text;
}

// Only PCM and float tags map to an encoding; any other tag or bit depth throws with a message
// that names the value.
WavEncoding encodingFor(std::uint16_t tag, int bits) {
    if (tag == kTagPcm) {
        switch (bits) {
            case 8: return WavEncoding::Pcm8;
            case 16: return WavEncoding::Pcm16;
            case 24: return WavEncoding::Pcm24;
            case 32: return WavEncoding::Pcm32;
            default: break;
        }
        throw WavError(std::to_string(bits) + "-bit PCM is not supported (8, 16, 24 and 32-bit are)");
    }
    if (tag == kTagFloat) {
        if (bits == 32) return WavEncoding::Float32;
        if (bits == 64) return WavEncoding::Float64;
        throw WavError(std::to_string(bits) + "-bit float is not supported (32 and 64-bit are)");
    }
    throw WavError("WAV encoding " + tagText(tag) + " is not supported (PCM and float are)");
}

// libsndfile's conversion from float with clipping: scaled to 32 bits in
// single precision, the limits compared in double, rounded to nearest; 16 and
// 24-bit samples are the top bytes of that (so they round toward -inf).
std::int32_t pcm32From(float x) {
    // Example: 0.5 scales to 1073741824 and passes; 1.0 scales to 2147483648, at or above the top
    // limit, so it clips to INT32_MAX; -1.0 hits the lower limit exactly and gives INT32_MIN.
    const float scaled = x * 2147483648.0f;
    if (static_cast<double>(scaled) >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (static_cast<double>(scaled) <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::lrintf(scaled));
}

}  // namespace

int WavFormat::bytesPerSample() const {
    switch (encoding) {
        case WavEncoding::Pcm8: return 1;
        case WavEncoding::Pcm16: return 2;
        case WavEncoding::Pcm24: return 3;
        case WavEncoding::Pcm32:
        case WavEncoding::Float32: return 4;
        case WavEncoding::Float64: return 8;
    }
    // Reached only for a value outside the enumerators.
    return 2;
}

// ---- reading ----

WavDecoder::WavDecoder(const std::filesystem::path& path) : in(path, std::ios::binary) {
    if (!in) throw WavError("cannot open it");
    unsigned char riff[12];
    // The RIFF size at bytes 4 to 7 is never read; chunks are found by walking them.
    if (!in.read(reinterpret_cast<char*>(riff), sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        throw WavError("not a WAV file; marvex on Windows reads WAV files only");
    bool haveFormat = false;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        unsigned char head[8];
        // Reaching the end of the file before a data chunk leaves the loop and throws below.
        if (!in.read(reinterpret_cast<char*>(head), sizeof head)) break;
        const std::uint32_t size = little32(head + 4);
        // Offset of the chunk body, used to skip to the next chunk and to return to the start of
        // the data.
        const std::streamoff body = in.tellg();
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 16) throw WavError("its format chunk is too short");
            // At most 40 bytes are read, enough for the extensible layout. The buffer is
            // zero-filled, so a 16-byte chunk leaves the extension fields zero, and any excess is
            // skipped by the seek below.
            unsigned char fmt[40] = {};
            const std::uint32_t take = std::min<std::uint32_t>(size, sizeof fmt);
            if (!in.read(reinterpret_cast<char*>(fmt), take)) throw WavError("its format chunk is cut off");
            std::uint16_t tag = little16(fmt);
            const int channels = little16(fmt + 2);
            const std::uint32_t rate = little32(fmt + 4);
            const int align = little16(fmt + 12);
            const int bits = little16(fmt + 14);
            // The extensible sub-format GUID starts at byte 24: its first two bytes are the real
            // tag, and the rest must match kSubFormatTail.
            if (tag == kTagExtensible) {
                if (size < 40) throw WavError("its extensible format chunk is too short");
                if (std::memcmp(fmt + 26, kSubFormatTail, sizeof kSubFormatTail) != 0)
                    throw WavError("its extensible sub-format is not PCM or float");
                tag = little16(fmt + 24);
            }
            if (channels < 1) throw WavError("the file reports no channels");
            // The rate must fit an int, the type it is stored in.
            if (rate < 1 || rate > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
                throw WavError("the file reports a sample rate of " + std::to_string(rate) + " Hz");
            // A later fmt chunk replaces an earlier one's values, so the last one before the data
            // wins.
            wav.encoding = encodingFor(tag, bits);
            wav.channels = channels;
            wav.sampleRate = static_cast<int>(rate);
            // The declared align must equal the one the format derives from channels and encoding,
            // because read() steps through the data by it.
            if (align != wav.blockAlign())
                throw WavError("its block size (" + std::to_string(align) + " bytes) does not match " +
                               std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) throw WavError("its data comes before its format chunk");
            // The file's end is measured so that a truncated file counts only the bytes actually
            // present.
            in.seekg(0, std::ios::end);
            const std::streamoff end = in.tellg();
            in.seekg(body);
            const auto present = static_cast<std::uint64_t>(std::max<std::streamoff>(end - body, 0));
            // 0 and 0xFFFFFFFF are what streaming writers leave: the data runs to the end.
            const bool streamed = size == 0 || size == 0xFFFFFFFFu;
            // Example: a declared size of 1000 bytes with 600 present and a block align of 4 gives
            // 150 frames; a trailing partial frame is dropped by the division.
            const std::uint64_t bytes = streamed ? present : std::min<std::uint64_t>(size, present);
            available = static_cast<std::int64_t>(bytes / static_cast<std::uint64_t>(wav.blockAlign()));
            // Returns with the stream at the data body, where read() starts.
            return;
        }
        // Resets fail bits left by a short read so that the seek can work.
        in.clear();
        // Example: a chunk of size 5 is followed by one pad byte, so the next chunk starts 6 bytes
        // after body.
        in.seekg(body + static_cast<std::streamoff>(size) + (size & 1u));  // chunks are padded to even sizes
        if (!in) break;
    }
    throw WavError(haveFormat ? "it holds no data chunk" : "it has no format chunk");
}

std::size_t WavDecoder::read(float* out, std::size_t count) {
    // count is in frames, and out must hold count times channels floats; the result is 0 once
    // every available frame has been read.
    const auto frames = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), available - position));
    if (frames == 0) return 0;
    const auto samples = frames * static_cast<std::size_t>(wav.channels);
    // raw keeps its capacity between calls.
    raw.resize(frames * static_cast<std::size_t>(wav.blockAlign()));
    if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size())))
        throw WavError("reading its data failed");
    const unsigned char* p = raw.data();
    switch (wav.encoding) {
        case WavEncoding::Pcm8:
            // 8-bit PCM is unsigned around 128: 0 reads as -1.0, 128 as 0 and 255 as 0.9921875.
            for (std::size_t i = 0; i < samples; ++i) out[i] = static_cast<float>(static_cast<int>(p[i]) - 128) * (1.0f / 128.0f);
            break;
        case WavEncoding::Pcm16:
            for (std::size_t i = 0; i < samples; ++i)
                out[i] = static_cast<float>(static_cast<std::int16_t>(little16(p + 2 * i))) * (1.0f / 32768.0f);
            break;
        case WavEncoding::Pcm24:
            for (std::size_t i = 0; i < samples; ++i) {
                const unsigned char* s = p + 3 * i;
                // The three bytes fill the top of a 32-bit word, so the sign comes from the third
                // byte: bytes 00 00 80 give 0x80000000, which is -1.0.
                const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(s[0]) << 8 |
                                                         static_cast<std::uint32_t>(s[1]) << 16 |
                                                         static_cast<std::uint32_t>(s[2]) << 24);
                out[i] = static_cast<float>(v) * (1.0f / 2147483648.0f);
            }
            break;
        case WavEncoding::Pcm32:
            for (std::size_t i = 0; i < samples; ++i)
                out[i] = static_cast<float>(static_cast<std::int32_t>(little32(p + 4 * i))) * (1.0f / 2147483648.0f);
            break;
        case WavEncoding::Float32:
            for (std::size_t i = 0; i < samples; ++i) {
                const std::uint32_t bits = little32(p + 4 * i);
                // The bits are copied unchanged, so NaN and infinity pass through as stored.
                std::memcpy(out + i, &bits, sizeof bits);
            }
            break;
        case WavEncoding::Float64:
            for (std::size_t i = 0; i < samples; ++i) {
                const std::uint64_t bits = static_cast<std::uint64_t>(little32(p + 8 * i)) |
                                           static_cast<std::uint64_t>(little32(p + 8 * i + 4)) << 32;
                double v = 0.0;
                std::memcpy(&v, &bits, sizeof v);
                // Narrowing to float turns values beyond float range into infinities.
                out[i] = static_cast<float>(v);
            }
            break;
    }
    position += static_cast<std::int64_t>(frames);
    return frames;
}

// ---- writing ----

WavEncoder::WavEncoder(const WavFormat& format) : wav(format) {
    // Only these three encodings are written; Pcm8, Pcm32 and Float64 can be read but are rejected
    // here.
    if (wav.encoding != WavEncoding::Pcm16 && wav.encoding != WavEncoding::Pcm24 &&
        wav.encoding != WavEncoding::Float32)
        throw WavError("marvex writes 16 and 24-bit PCM and 32-bit float WAV files only");
    // Channel count and block align must each fit their 16-bit header fields.
    if (wav.channels < 1 || wav.channels > 65535 || wav.blockAlign() > 65535)
        throw WavError("a WAV file cannot hold " + std::to_string(wav.channels) + " channels");
    if (wav.sampleRate < 1) throw WavError("no sample rate");
}

// RIFF header, "fmt " chunk (16 bytes for PCM; 18 and a "fact" chunk for
// float, as the format asks of non-PCM data), "data" chunk header.
std::vector<unsigned char> WavEncoder::header(std::uint64_t frames) const {
    // maxFrames keeps dataBytes and the RIFF size within 32 bits, so the casts below cannot wrap.
    if (frames > maxFrames()) throw WavError("more audio than a WAV file can hold (4 GB)");
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * static_cast<std::uint64_t>(wav.blockAlign()));
    const bool isFloat = wav.isFloat();
    std::vector<unsigned char> out;
    putTag(out, "RIFF");
    put32(out, 0);  // completed below
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    // Float uses the 18-byte form, whose zero extension size is written below.
    put32(out, isFloat ? 18 : 16);
    put16(out, isFloat ? kTagFloat : kTagPcm);
    put16(out, static_cast<std::uint32_t>(wav.channels));
    put32(out, static_cast<std::uint32_t>(wav.sampleRate));
    // Bytes per second are rate times block align: 44100 Hz stereo 16-bit gives 176400.
    put32(out, static_cast<std::uint32_t>(wav.sampleRate) * static_cast<std::uint32_t>(wav.blockAlign()));
    put16(out, static_cast<std::uint32_t>(wav.blockAlign()));
    put16(out, static_cast<std::uint32_t>(8 * wav.bytesPerSample()));
    if (isFloat) {
        put16(out, 0);
        putTag(out, "fact");
        put32(out, 4);
        // The fact chunk holds the frame count, cast to 32 bits.
        put32(out, static_cast<std::uint32_t>(frames));
    }
    putTag(out, "data");
    put32(out, dataBytes);
    // Counts everything after the first 8 bytes, plus one pad byte when the data length is odd.
    // Example: PCM16 stereo with 1000 frames has a 44-byte header and 4000 data bytes, so riffSize
    // is 4036.
    const std::uint32_t riffSize = static_cast<std::uint32_t>(out.size() - 8) + dataBytes + (dataBytes & 1u);
    for (int i = 0; i < 4; ++i) out[4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(riffSize >> (8 * i));
    return out;
}

std::uint64_t WavEncoder::maxFrames() const {
    // The 64 bytes leave room for the largest header, 58 bytes with the float fmt and fact chunks.
    // Example: a block align of 4 allows 1073741807 frames.
    constexpr std::uint64_t kRoom = 0xFFFFFFFFull - 64;  // the RIFF size counts the header too
    return kRoom / static_cast<std::uint64_t>(wav.blockAlign());
}

void WavEncoder::encode(const float* in, std::size_t count, std::vector<unsigned char>& out) const {
    // count is in frames of interleaved samples; bytes are appended to out, and nothing already in
    // it is overwritten.
    const std::size_t samples = count * static_cast<std::size_t>(wav.channels);
    switch (wav.encoding) {
        case WavEncoding::Pcm16:
            // Keeps the top 16 bits of the clipped 32-bit value, so the dropped bits truncate
            // toward -inf: a 32-bit value of -1 gives 0xFFFF, which is -1 in 16 bits.
            for (std::size_t i = 0; i < samples; ++i) put16(out, static_cast<std::uint32_t>(pcm32From(in[i])) >> 16);
            break;
        case WavEncoding::Pcm24:
            for (std::size_t i = 0; i < samples; ++i) {
                const auto v = static_cast<std::uint32_t>(pcm32From(in[i]));
                // Drops the low byte and writes the next three, low to high.
                out.push_back(static_cast<unsigned char>(v >> 8));
                out.push_back(static_cast<unsigned char>(v >> 16));
                out.push_back(static_cast<unsigned char>(v >> 24));
            }
            break;
        default:
            // Float32 is the only encoding left here, and its bits go out unchanged, NaN and
            // infinity included, in little-endian order.
            for (std::size_t i = 0; i < samples; ++i) {
                std::uint32_t bits = 0;
                std::memcpy(&bits, in + i, sizeof bits);
                put32(out, bits);
            }
            break;
    }
}
