// The audio backend without libsndfile (Windows): WAV through our own codec.
// Format numbers are the codec's: the container in the high byte, the sample
// encoding in the low one.
#include <algorithm>
#include <vector>

#include "audio_file.h"
#include "cli_args.h"
#include "cli_errors.h"
#include "declared_length.h"
#include "platform_files.h"
#include "platform_paths.h"
#include "wav_codec.h"

// Each handle serves one direction: readers set only decoder, writers set only encoder. For
// writers, frames counts the frames written so far, and bytes is a scratch buffer that every write
// clears and refills.
struct AudioFileHandle {
    std::unique_ptr<WavDecoder> decoder;
    std::unique_ptr<WavEncoder> encoder;
    std::uint64_t frames = 0;
    std::vector<unsigned char> bytes;
};

namespace {

// A format number is this container bit ORed with the encoding's value. An encoding with value n
// gives 0x100 + n, and masking with 0xFF recovers n, provided the encoding fits in the low byte.
constexpr int kWavContainer = 0x100;
constexpr int kEncodingMask = 0xFF;

int formatNumber(WavEncoding encoding) { return kWavContainer | static_cast<int>(encoding); }
WavEncoding encodingOf(int format) { return static_cast<WavEncoding>(format & kEncodingMask); }

WavEncoding encodingFor(SampleFormat format) {
    switch (format) {
        case SampleFormat::Pcm16: return WavEncoding::Pcm16;
        case SampleFormat::Pcm24: return WavEncoding::Pcm24;
        case SampleFormat::Float: return WavEncoding::Float32;
    }
    // Reached only for a value outside the three enumerators; such a value falls back to 24-bit
    // PCM.
    return WavEncoding::Pcm24;
}

// Maps a file's encoding to the closest SampleFormat: 8-bit PCM reports as 16-bit, 64-bit float as
// Float, and every other encoding as 24-bit.
SampleFormat nearestSampleFormat(WavEncoding encoding) {
    switch (encoding) {
        case WavEncoding::Pcm8:
        case WavEncoding::Pcm16: return SampleFormat::Pcm16;
        case WavEncoding::Float32:
        case WavEncoding::Float64: return SampleFormat::Float;
        default: return SampleFormat::Pcm24;
    }
}

// Formats libsndfile writes on Linux, named so a Windows user knows why not here.
const char* otherFormatName(const std::string& ext) {
    if (ext == "aif" || ext == "aiff" || ext == "aifc") return "AIFF";
    if (ext == "flac") return "FLAC";
    if (ext == "ogg" || ext == "oga") return "Ogg Vorbis";
    if (ext == "opus") return "Ogg Opus";
    if (ext == "mp3") return "MP3";
    if (ext == "w64" || ext == "caf" || ext == "au" || ext == "snd" || ext == "rf64" || ext == "wavex") return "this format";
    return nullptr;
}

}  // namespace

OutputContainer containerForPath(const std::string& path) {
    // The extension keeps its leading dot and is lowercased, so "x.WAV" matches ".wav". The dot is
    // stripped before the name lookup, and an empty extension passes through unchanged, so
    // otherFormatName returns null and the generic error follows.
    const std::string ext = lowercase(utf8FromPath(pathFromUtf8(path).extension()));
    if (ext == ".wav") return {kWavContainer, 0, "WAV"};
    if (const char* other = otherFormatName(ext.empty() ? ext : ext.substr(1)))
        throw UsageError("cannot write " + std::string(other) + " ('" + path +
                         "'): marvex on Windows writes WAV files only (use .wav)");
    throw UsageError("cannot tell the audio format of '" + path + "' from its extension (use .wav)");
}

// The unnamed bool is ignored. A throwaway encoder is built only to learn whether the codec
// accepts this channel count and rate; its WavError is reported as a CommandError naming the
// container.
int outputFormatFor(const OutputContainer& container, SampleFormat format, bool, int sampleRate, int channels) {
    WavFormat wav{encodingFor(format), channels, sampleRate};
    try {
        WavEncoder check(wav);
    } catch (const WavError& e) {
        throw CommandError(container.name + " output is not available for " + std::to_string(channels) +
                           " channels at " + std::to_string(sampleRate) + " Hz (" + e.what() + ")");
    }
    return formatNumber(wav.encoding);
}

bool clipsAtFullScale(int fileFormat) {
    const WavEncoding encoding = encodingOf(fileFormat);
    // Only the two float encodings are treated as able to hold samples beyond full scale; every
    // integer encoding clips there.
    return encoding != WavEncoding::Float32 && encoding != WavEncoding::Float64;
}

// ---- reading ----

std::unique_ptr<AudioReader> AudioReader::open(const std::string& path) {
    std::string why;
    // The path is checked before decoding, so a missing file, dangling link or folder gets its own
    // message instead of a decoder error.
    const PathKind kind = pathKind(path, &why);
    if (kind == PathKind::Missing || kind == PathKind::DanglingLink) throw CommandError(path + ": " + why);
    if (kind == PathKind::Folder) throw CommandError(path + ": is a folder, not an audio file");
    auto handle = std::make_unique<AudioFileHandle>();
    try {
        handle->decoder = std::make_unique<WavDecoder>(pathFromUtf8(path));
    } catch (const WavError& e) {
        throw CommandError(path + ": not a readable audio file (" + e.what() + ")");
    }
    const WavFormat& format = handle->decoder->format();
    const std::int64_t frames = handle->decoder->frames();
    // Never less than the decoded count: when announcedFrames gives no value, frames itself is
    // used, and a larger declared length wins.
    const std::int64_t announced = std::max(frames, ::announcedFrames(path).value_or(frames));
    // Ownership of the handle passes to the reader, whose destructor deletes it.
    return std::unique_ptr<AudioReader>(new AudioReader(handle.release(), path, format.channels, format.sampleRate,
                                                        frames, announced, nearestSampleFormat(format.encoding)));
}

AudioReader::AudioReader(AudioFileHandle* f, std::string p, int channels, int sampleRate, std::int64_t frames,
                         std::int64_t announcedCount, SampleFormat sampleFormat)
    : file(f), path(std::move(p)), channelCount(channels), rate(sampleRate), frameCount(frames),
      announced(announcedCount), format(sampleFormat) {}

AudioReader::~AudioReader() { delete file; }

std::size_t AudioReader::read(float* interleaved, std::size_t count) {
    try {
        // Codec errors are rewrapped so the message carries the file's path.
        return file->decoder->read(interleaved, count);
    } catch (const WavError& e) {
        throw CommandError(path + ": read failed (" + e.what() + ")");
    }
}

// ---- writing ----

std::unique_ptr<AudioWriter> AudioWriter::create(const std::string& path, int format, int sampleRate, int channels,
                                                  bool replace) {
    auto handle = std::make_unique<AudioFileHandle>();
    try {
        // The encoder is built first, so an unsupported format fails before any PartialFile is
        // made for the path.
        handle->encoder = std::make_unique<WavEncoder>(WavFormat{encodingOf(format), channels, sampleRate});
    } catch (const WavError& e) {
        throw CommandError("cannot create " + path + " (" + e.what() + ")");
    }
    auto partial = std::make_unique<PartialFile>(path, replace);
    // A provisional header, completed by finish() once the length is known.
    const std::vector<unsigned char> header = handle->encoder->header(0);
    partial->write(header.data(), header.size());
    return std::unique_ptr<AudioWriter>(new AudioWriter(handle.release(), std::move(partial), path, channels));
}

AudioWriter::AudioWriter(AudioFileHandle* f, std::unique_ptr<PartialFile> partialFile, std::string p, int channels)
    : file(f), partial(std::move(partialFile)), path(std::move(p)), channelCount(channels) {}

AudioWriter::~AudioWriter() { delete file; }

void AudioWriter::write(const float* interleaved, std::size_t count) {
    // finish() sets file to null, so any write after it lands here.
    if (!file) throw CommandError(path + ": write after the file was finished");
    // Written as a subtraction so that frames + count cannot overflow. It stays valid because
    // frames only grows by counts that passed this check, keeping frames at or below maxFrames.
    if (count > file->encoder->maxFrames() - file->frames)
        throw CommandError("cannot write " + path + " (more audio than a WAV file can hold: 4 GB)");
    file->bytes.clear();
    file->encoder->encode(interleaved, count, file->bytes);
    partial->write(file->bytes.data(), file->bytes.size());
    // Incremented only after the bytes are written, so a throwing write leaves the count matching
    // what reached the file.
    file->frames += count;
}

void AudioWriter::finish() {
    if (!file) return;
    // The unique_ptr frees the handle even if building the header or writing throws. Nulling file
    // first makes a second finish() a no-op, a later write an error, and the destructor delete
    // nothing.
    std::unique_ptr<AudioFileHandle> closing(file);
    file = nullptr;
    const std::vector<unsigned char> header = closing->encoder->header(closing->frames);
    // For example, 3 frames with a blockAlign of 3 give 9 data bytes, which is odd, so one zero
    // byte is appended.
    const std::uint64_t dataBytes = closing->frames * static_cast<std::uint64_t>(closing->encoder->format().blockAlign());
    if (dataBytes % 2 == 1) {
        const unsigned char pad = 0;  // chunks are padded to even sizes
        partial->write(&pad, 1);
    }
    // The header is written last, at offset 0, once the frame count is final; only then is the
    // partial file committed.
    partial->writeAt(0, header.data(), header.size());
    partial->commit();
}
