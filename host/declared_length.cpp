/*
 * Reads a WAV or AIFF header directly to learn how many frames it announces. announcedFrames
 * checks the 12-byte RIFF/WAVE or FORM/AIFF/AIFC header, then hands the open stream to waveFrames
 * or aiffFrames. Each of those walks the chunks with walkChunks, and its visitor picks out only
 * the fields it needs. WAV needs both the block alignment from fmt and the byte size of data; AIFF
 * takes the frame count straight from COMM. A short read or a missing chunk yields nothing.
 */
#include "declared_length.h"

#include <cstring>
#include <fstream>

#include "platform_paths.h"

namespace {

std::uint32_t little32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t big32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[3]) | static_cast<std::uint32_t>(p[2]) << 8 |
           static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[0]) << 24;
}

bool readExactly(std::ifstream& in, unsigned char* into, std::size_t bytes) {
    in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(bytes));
    return static_cast<std::size_t>(in.gcount()) == bytes;
}

// Walks the chunks after a 12-byte RIFF or FORM header; `visit` gets each
// chunk's id and size and returns true to stop.
template <typename Visit>
void walkChunks(std::ifstream& in, bool bigEndian, Visit visit) {
    // At most 64 chunks are visited, so a long chain of chunks or sizes that lead nowhere still
    // ends the walk.
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char header[8];
        if (!readExactly(in, header, sizeof header)) return;
        const std::uint32_t size = bigEndian ? big32(header + 4) : little32(header + 4);
        const std::streampos body = in.tellg();
        if (visit(header, size, in)) return;
        // The visitor may have read into the body or hit end of file. Clearing the state lets the
        // seek work, and measuring from the body's start makes it independent of how far the
        // visitor read.
        in.clear();
        in.seekg(body + static_cast<std::streamoff>(size + (size & 1u)));  // chunks are padded to even sizes
        if (!in) return;
    }
}

std::optional<std::int64_t> waveFrames(std::ifstream& in) {
    std::uint32_t blockAlign = 0, dataBytes = 0;
    bool haveData = false;
    walkChunks(in, false, [&](const unsigned char* header, std::uint32_t size, std::ifstream& chunk) {
        if (std::memcmp(header, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16];
            // Bytes 12-13 of the fmt body are the little-endian block alignment, the bytes per
            // frame across all channels, for example 6 for 24-bit stereo.
            if (readExactly(chunk, fmt, sizeof fmt)) blockAlign = static_cast<std::uint32_t>(fmt[12] | fmt[13] << 8);
        } else if (std::memcmp(header, "data", 4) == 0) {
            dataBytes = size;
            haveData = true;
            return true;
        }
        return false;
    });
    if (!haveData || blockAlign == 0 || dataBytes == 0 || dataBytes == 0xFFFFFFFFu) return std::nullopt;
    // Data of 4,800,000 bytes at block alignment 6 gives 800,000 frames; integer division drops a
    // partial last frame.
    return static_cast<std::int64_t>(dataBytes / blockAlign);
}

std::optional<std::int64_t> aiffFrames(std::ifstream& in) {
    std::optional<std::int64_t> frames;
    walkChunks(in, true, [&](const unsigned char* header, std::uint32_t size, std::ifstream& chunk) {
        // Chunks other than COMM, and a COMM too short for its 18 fixed bytes, are passed over.
        if (std::memcmp(header, "COMM", 4) != 0 || size < 18) return false;
        unsigned char comm[6];
        // The COMM body begins with a 2-byte channel count, so the big-endian frame count starts
        // at offset 2.
        if (readExactly(chunk, comm, sizeof comm)) frames = big32(comm + 2);
        return true;
    });
    return frames;
}

}  // namespace

std::optional<std::int64_t> announcedFrames(const std::string& path) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    unsigned char header[12];
    if (!in || !readExactly(in, header, sizeof header)) return std::nullopt;
    if (std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0) return waveFrames(in);
    if (std::memcmp(header, "FORM", 4) == 0 &&
        (std::memcmp(header + 8, "AIFF", 4) == 0 || std::memcmp(header + 8, "AIFC", 4) == 0))
        return aiffFrames(in);
    return std::nullopt;
}
