// The WAV codec and PNG encoder that marvex uses where it has no libsndfile
// and no libpng (Windows), held against those libraries here: what our codec
// writes, libsndfile reads and writes byte for byte the same; what libsndfile
// writes, our codec reads to the same floats; libpng decodes our PNG files to
// the pixels given.
#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "png_encoder.h"
#include "wav_codec.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder under the system temp directory, named with the process id so
// that two test processes running at once don't share files; the destructor deletes the folder and
// everything in it, and operator/ names a file inside it.
class Scratch {
public:
    Scratch() : dir(fs::temp_directory_path() / ("marvex-codec-" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
    fs::path operator/(const std::string& name) const { return dir / name; }

private:
    fs::path dir;
};

// Reads the whole file through stream iterators; a file that cannot be opened gives an empty
// vector.
std::vector<unsigned char> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the file or truncates an existing one, then writes every byte.
void writeBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The bytes of a WAV file's data chunk.
std::vector<unsigned char> dataChunk(const std::vector<unsigned char>& file) {
    // Walks the RIFF chunks from offset 12, past "RIFF", the 32-bit size and "WAVE". Each chunk is
    // a 4-byte id and a little-endian 32-bit size. A file with no data chunk, or one too short for
    // a chunk header, gives an empty vector.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        // The top byte is widened to 32 bits before the 24-bit shift, because a byte of 0x80 or
        // more, promoted to int, would not fit once shifted.
        const std::uint32_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 |
                                   static_cast<std::uint32_t>(file[at + 7]) << 24;
        // The returned bytes stop at the end of the file, so a data chunk whose size field claims
        // more than the file holds gives only the bytes that are there.
        if (std::memcmp(&file[at], "data", 4) == 0)
            return {file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(at + 8 + size, file.size()))};
        // Chunk bodies are padded to an even length, so a chunk of size 3 moves the walk 8 + 3 + 1
        // = 12 bytes on.
        at += 8 + size + (size & 1u);
    }
    return {};
}

// Values where rounding and clipping decide: full scale and beyond, half
// steps of 16 and 24-bit, tiny ones, and noise.
std::vector<float> awkwardSamples() {
    std::vector<float> v = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1.5f, -1.5f, 1e30f, -1e30f,
                            0.99999994f, -0.99999994f, 0.9999847f, -0.9999847f, 1e-9f, -1e-9f};
    // For each k, three values: a half step of 16-bit (k = 0 gives 0.5/32768, midway between codes
    // 0 and 1), a half step of 24-bit, and a 24-bit code plus 2^-31, one 32-bit step above it.
    for (int k = -4; k <= 4; ++k) {
        v.push_back((static_cast<float>(k) + 0.5f) / 32768.0f);
        v.push_back((static_cast<float>(k) + 0.5f) / 8388608.0f);
        v.push_back(static_cast<float>(k) / 8388608.0f + 1.0f / 2147483648.0f);
    }
    // The fixed seed makes every run use the same noise, and the ±1.1 range puts some of it beyond
    // full scale, so clipping is exercised.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-1.1f, 1.1f);
    for (int i = 0; i < 4000; ++i) v.push_back(any(random));
    // 16 fixed values, 27 from the loop and 4000 of noise make 4043, so 0.25 is appended to give
    // 4044, which splits into whole stereo frames.
    if (v.size() % 2) v.push_back(0.25f);
    return v;
}

// The ASSERT returns only from this helper, not from the calling test. A trailing partial frame is
// dropped by the division.
void writeWithLibsndfile(const fs::path& path, int format, int channels, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // With clipping on, floats beyond ±1 are clipped when converted to integer samples, so they
    // match our codec's clipping rather than some other overflow behaviour.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);  // as marvex does
    const auto frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

// The header is sized for the frame count, encode appends the samples after it, and an odd-length
// data chunk gets the pad byte RIFF requires.
std::vector<unsigned char> encodeWithCodec(WavEncoding encoding, int channels, const std::vector<float>& samples) {
    const WavEncoder encoder({encoding, channels, 48000});
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    std::vector<unsigned char> file = encoder.header(frames);
    encoder.encode(samples.data(), frames, file);
    // For example, mono Pcm24 with 5 frames gives 15 data bytes, so one zero byte is added; stereo
    // 24-bit (6 bytes a frame) never needs it.
    if (frames * static_cast<std::size_t>(encoder.format().blockAlign()) % 2) file.push_back(0);
    return file;
}

}  // namespace

// Encodes the same samples in stereo with both writers for each shared encoding. Only the data
// chunks are compared, so the headers need not match byte for byte. libsndfile must then read our
// file as the same format, channel count, rate and length.
TEST(WavCodec, WritesWhatLibsndfileWritesAndReads) {
    const Scratch scratch;
    const std::vector<float> samples = awkwardSamples();
    const struct {
        WavEncoding ours;
        int theirs;
    } formats[] = {{WavEncoding::Pcm16, SF_FORMAT_PCM_16}, {WavEncoding::Pcm24, SF_FORMAT_PCM_24},
                   {WavEncoding::Float32, SF_FORMAT_FLOAT}};
    for (const auto& format : formats) {
        // Labels any failure inside the loop with the libsndfile format number.
        SCOPED_TRACE(format.theirs);
        const fs::path ours = scratch / "ours.wav", theirs = scratch / "theirs.wav";
        writeBytes(ours, encodeWithCodec(format.ours, 2, samples));
        writeWithLibsndfile(theirs, SF_FORMAT_WAV | format.theirs, 2, samples);
        EXPECT_EQ(dataChunk(bytesOf(ours)), dataChunk(bytesOf(theirs)));

        SF_INFO info{};
        SNDFILE* file = sf_open(ours.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | format.theirs);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.samplerate, 48000);
        // 4044 samples in stereo are 2022 frames.
        EXPECT_EQ(info.frames, static_cast<sf_count_t>(samples.size() / 2));
        sf_close(file);
    }
}

// Clamps the samples first, because integer files cannot hold values beyond ±1. libsndfile's own
// reading of each file is the reference that our decoder must match bit for bit, in mono and in
// three channels.
TEST(WavCodec, ReadsWhatLibsndfileWritesToTheSameFloats) {
    const Scratch scratch;
    std::vector<float> samples = awkwardSamples();
    for (float& s : samples) s = std::clamp(s, -1.0f, 1.0f);
    const struct {
        int format;
        WavEncoding encoding;
    } cases[] = {{SF_FORMAT_WAV | SF_FORMAT_PCM_U8, WavEncoding::Pcm8},   {SF_FORMAT_WAV | SF_FORMAT_PCM_16, WavEncoding::Pcm16},
                 {SF_FORMAT_WAV | SF_FORMAT_PCM_24, WavEncoding::Pcm24},  {SF_FORMAT_WAV | SF_FORMAT_PCM_32, WavEncoding::Pcm32},
                 {SF_FORMAT_WAV | SF_FORMAT_FLOAT, WavEncoding::Float32}, {SF_FORMAT_WAV | SF_FORMAT_DOUBLE, WavEncoding::Float64},
                 {SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, WavEncoding::Pcm24}, {SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, WavEncoding::Float32}};
    for (const auto& c : cases)
        for (int channels : {1, 3}) {
            SCOPED_TRACE(std::to_string(c.format) + ", " + std::to_string(channels) + " channels");
            // Trims the samples to a multiple of the channel count, so libsndfile writes whole
            // frames and expected holds exactly what it reads back.
            std::vector<float> used(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(
                                                                           samples.size() / channels * channels));
            const fs::path path = scratch / "in.wav";
            writeWithLibsndfile(path, c.format, channels, used);
            SF_INFO info{};
            SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
            ASSERT_NE(file, nullptr);
            std::vector<float> expected(used.size());
            sf_readf_float(file, expected.data(), info.frames);
            sf_close(file);

            WavDecoder decoder(path);
            EXPECT_EQ(decoder.format().encoding, c.encoding);
            EXPECT_EQ(decoder.format().channels, channels);
            EXPECT_EQ(decoder.format().sampleRate, 48000);
            ASSERT_EQ(decoder.frames(), info.frames);
            // The spare slots leave room if the decoder writes past the last frame. Only the first
            // expected.size() floats are compared.
            std::vector<float> got(used.size() + 8, 99.0f);
            // In uneven pieces, as a render reads.
            std::size_t done = 0;
            while (const std::size_t n = decoder.read(got.data() + done * channels, 333)) done += n;
            EXPECT_EQ(done, static_cast<std::size_t>(info.frames));
            // memcmp rather than float equality, so even -0.0 against 0.0 or a differing NaN
            // pattern fails.
            EXPECT_EQ(std::memcmp(got.data(), expected.data(), expected.size() * sizeof(float)), 0);
        }
}

// 1000 stereo Pcm24 frames are 6 bytes each, 6000 data bytes with no pad, so everything before the
// last 6000 bytes is header.
TEST(WavCodec, CutAndStreamedDataReadAsFarAsItGoes) {
    const Scratch scratch;
    std::vector<float> samples(2 * 1000, 0.25f);
    std::vector<unsigned char> file = encodeWithCodec(WavEncoding::Pcm24, 2, samples);
    const std::size_t header = file.size() - 6000;

    // Cut in the middle of a frame: whole frames only.
    writeBytes(scratch / "cut.wav", {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(header + 6 * 400 + 4)});
    EXPECT_EQ(WavDecoder(scratch / "cut.wav").frames(), 400);

    // A streaming writer's sizes (0xFFFFFFFF, or 0): the data runs to the end.
    for (const unsigned char size : {static_cast<unsigned char>(0xFF), static_cast<unsigned char>(0)}) {
        std::vector<unsigned char> streamed = file;
        // The four bytes just before the samples are the data chunk's size field; every one of
        // them is set to 0xFF, or to 0.
        for (std::size_t i = header - 4; i < header; ++i) streamed[i] = size;
        writeBytes(scratch / "stream.wav", streamed);
        WavDecoder decoder(scratch / "stream.wav");
        EXPECT_EQ(decoder.frames(), 1000);
        std::vector<float> got(2000);
        // Asking for 5000 frames gives the 1000 there are; 0.25 is exact in 24-bit, so the last
        // sample compares equal.
        EXPECT_EQ(decoder.read(got.data(), 5000), 1000u);
        EXPECT_EQ(got.back(), 0.25f);
        // Once the data is used up, further reads return 0.
        EXPECT_EQ(decoder.read(got.data(), 10), 0u);
    }
}

// Each case is a damaged copy of a valid 16-bit stereo file. The lambda returns the WavError
// message, or "read" if the decoder accepts the file, so a wrong acceptance fails the find checks.
TEST(WavCodec, RefusesWhatItCannotReadWithAReason) {
    const Scratch scratch;
    const std::vector<unsigned char> good = encodeWithCodec(WavEncoding::Pcm16, 2, std::vector<float>(8, 0.5f));
    auto reason = [&](std::vector<unsigned char> bytes) -> std::string {
        writeBytes(scratch / "bad.wav", bytes);
        try {
            WavDecoder decoder(scratch / "bad.wav");
        } catch (const WavError& e) {
            return e.what();
        }
        return "read";
    };
    // A FLAC stream's opening bytes, with no RIFF header at all.
    EXPECT_NE(reason({'f', 'L', 'a', 'C', 0, 0, 0, 34}).find("WAV files only"), std::string::npos);
    std::vector<unsigned char> adpcm = good;
    // Offset 20 is the first field of the format chunk, 12 bytes of RIFF header plus 8 of chunk
    // header.
    adpcm[20] = 2;  // the format tag
    EXPECT_NE(reason(adpcm).find("0x0002"), std::string::npos);
    std::vector<unsigned char> noChannels = good;
    // Offset 22 is the low byte of the channel count; the high byte is already 0 for 2 channels.
    noChannels[22] = 0;
    EXPECT_NE(reason(noChannels).find("no channels"), std::string::npos);
    std::vector<unsigned char> badAlign = good;
    // Offset 32 is the low byte of the block size, 4 for 16-bit stereo, made 3.
    badAlign[32] = 3;
    EXPECT_NE(reason(badAlign).find("block size"), std::string::npos);
    std::vector<unsigned char> shortFormat = good;
    // Offset 16 is the low byte of the format chunk's size, made 8, fewer than the 16 bytes of
    // fields it needs.
    shortFormat[16] = 8;
    EXPECT_NE(reason(shortFormat).find("too short"), std::string::npos);
    // A chunk claiming 4 GB, and a file that ends inside the format chunk.
    std::vector<unsigned char> huge = good;
    // A junk chunk whose size runs past the end of the file, placed before the format chunk, so
    // skipping it leaves no format chunk to find.
    huge.insert(huge.begin() + 12, {'j', 'u', 'n', 'k', 0xF0, 0xFF, 0xFF, 0xFF});
    EXPECT_NE(reason(huge).find("no format chunk"), std::string::npos);
    // 26 bytes stop inside the format chunk's fields, which begin at offset 20.
    EXPECT_NE(reason({good.begin(), good.begin() + 26}).find("cut off"), std::string::npos);
    // Data before the format.
    std::vector<unsigned char> early(good.begin(), good.begin() + 12);
    // Eight stereo 16-bit samples are 16 data bytes, plus an 8-byte chunk header, so the last 24
    // bytes are the data chunk.
    early.insert(early.end(), good.end() - 24, good.end());  // the data chunk alone
    EXPECT_NE(reason(early).find("before"), std::string::npos);
}

TEST(WavCodec, WritesOnlyWhatItCanDescribe) {
    // 8-bit encoding and zero channels are refused for writing.
    EXPECT_THROW(WavEncoder({WavEncoding::Pcm8, 2, 44100}), WavError);
    EXPECT_THROW(WavEncoder({WavEncoding::Pcm16, 0, 44100}), WavError);
    const WavEncoder encoder({WavEncoding::Float32, 2, 44100});
    // The header has one size for 0 frames and for maxFrames, and one frame more than maxFrames is
    // refused.
    EXPECT_EQ(encoder.header(0).size(), encoder.header(encoder.maxFrames()).size());
    EXPECT_THROW(encoder.header(encoder.maxFrames() + 1), WavError);
}

TEST(PngEncoder, LibpngDecodesThePixelsGiven) {
    const Scratch scratch;
    // Sizes include a single pixel, a 37×23 image and a wide, short one; each size seeds its own
    // random bytes.
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{37, 23}, std::pair{300, 7}}) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
        std::mt19937 random(static_cast<unsigned>(width));
        for (std::size_t i = 0; i < rgba.size(); ++i)
            // Smooth in places (where the filters pay), noisy in others.
            rgba[i] = static_cast<std::uint8_t>(i % 3 == 0 ? random() : (i / 4) % 256);
        const std::vector<unsigned char> encoded = encodePng(width, height, rgba);
        ASSERT_FALSE(encoded.empty());
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, encoded.data(), encoded.size())) << image.message;
        // Set after begin_read, so that finish_read converts to 8-bit RGBA and PNG_IMAGE_SIZE
        // gives width × height × 4 bytes.
        image.format = PNG_FORMAT_RGBA;
        EXPECT_EQ(image.width, static_cast<png_uint_32>(width));
        EXPECT_EQ(image.height, static_cast<png_uint_32>(height));
        std::vector<std::uint8_t> decoded(PNG_IMAGE_SIZE(image));
        // A row stride of 0 makes libpng use the packed row width.
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) << image.message;
        EXPECT_EQ(decoded, rgba);
    }
    // A zero width gives an empty result.
    EXPECT_TRUE(encodePng(0, 5, {}).empty());
    // A 2×2 image needs 16 bytes, so 15 gives an empty result.
    EXPECT_TRUE(encodePng(2, 2, std::vector<std::uint8_t>(15)).empty());
}
