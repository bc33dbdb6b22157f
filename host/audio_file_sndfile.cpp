// The audio backend on libsndfile (Linux): every format it reads and writes.
#include "audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <vector>

#include "cli_args.h"
#include "cli_errors.h"
#include "declared_length.h"
#include "platform_files.h"
#include "platform_paths.h"

// Owned by one AudioReader or AudioWriter, whose destructor closes sf and deletes the handle.
struct AudioFileHandle {
    SNDFILE* sf;
};

namespace {

// extension() keeps the leading dot, which substr(1) drops, so "Take.WAV" gives "wav"; a name with
// no extension gives the empty string.
std::string extensionOf(const std::string& path) {
    const std::string ext = pathFromUtf8(path).extension().string();
    return ext.empty() ? std::string() : lowercase(ext.substr(1));
}

// With a null file sf_strerror reports the error of the last failed open. Trailing dots, spaces
// and newlines are stripped because callers put the text inside parentheses in their own messages.
std::string libraryError(SNDFILE* file) {
    std::string text = sf_strerror(file);
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

int subtypeFor(SampleFormat format) {
    switch (format) {
        case SampleFormat::Pcm16: return SF_FORMAT_PCM_16;
        case SampleFormat::Pcm24: return SF_FORMAT_PCM_24;
        case SampleFormat::Float: return SF_FORMAT_FLOAT;
    }
    // Reached only for a SampleFormat value no case names; such a value maps to 24-bit PCM.
    return SF_FORMAT_PCM_24;
}

// Only the subtype bits count. 8-bit and 16-bit PCM map to Pcm16, float and double to Float, and
// every other encoding, such as 24/32-bit PCM or compressed data, to Pcm24.
SampleFormat nearestSampleFormat(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16: return SampleFormat::Pcm16;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE: return SampleFormat::Float;
        default: return SampleFormat::Pcm24;
    }
}

// A zeroed SF_INFO with just format, rate and channels set; sf_format_check returns non-zero when
// libsndfile can write that combination.
bool formatWorks(int format, int sampleRate, int channels) {
    SF_INFO info{};
    info.format = format;
    info.samplerate = sampleRate;
    info.channels = channels;
    return sf_format_check(&info) != 0;
}

}  // namespace

OutputContainer containerForPath(const std::string& path) {
    const std::string ext = extensionOf(path);
    // Common names first (libsndfile lists Ogg as "oga" and AIFF only as "aiff").
    if (ext == "wav") return {SF_FORMAT_WAV, 0, "WAV"};
    if (ext == "aif" || ext == "aiff" || ext == "aifc") return {SF_FORMAT_AIFF, 0, "AIFF"};
    if (ext == "flac") return {SF_FORMAT_FLAC, 0, "FLAC"};
    if (ext == "ogg" || ext == "oga") return {SF_FORMAT_OGG, SF_FORMAT_VORBIS, "Ogg Vorbis"};
    if (ext == "opus") return {SF_FORMAT_OGG, SF_FORMAT_OPUS, "Ogg Opus"};
    if (ext == "mp3") return {SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, "MP3"};
    // Scan libsndfile's own list of major formats for the extension. Raw is left out both by name
    // and by type, as it has no header to read back.
    if (!ext.empty() && ext != "raw") {
        int count = 0;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO info{};
            info.format = i;
            // A null file makes sf_command query the library rather than a file; an index it
            // cannot describe is skipped.
            if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0) continue;
            // The type mask strips subtype bits; the library's name, when present, is what
            // messages show.
            if (info.extension && lowercase(info.extension) == ext && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_RAW)
                return {info.format & SF_FORMAT_TYPEMASK, 0, info.name ? info.name : ext};
        }
    }
    // Also reached for a name with no extension at all.
    throw UsageError("cannot tell the audio format of '" + path +
                       "' from its extension (use .wav, .flac, .aiff, .ogg, ...)");
}

int outputFormatFor(const OutputContainer& container, SampleFormat format, bool explicitChoice, int sampleRate,
                    int channels) {
    // Lossy containers fix their encoding, so format and explicitChoice are ignored and only rate
    // and channels are checked.
    if (container.fixedSubtype != 0) {
        const int full = container.majorFormat | container.fixedSubtype;
        if (!formatWorks(full, sampleRate, channels))
            throw CommandError(container.name + " output is not available for " + std::to_string(channels) +
                               " channels at " + std::to_string(sampleRate) + " Hz");
        return full;
    }
    // For FLAC with Float and no explicit choice, the order is Float, then Pcm24. FLAC|FLOAT fails
    // the check and FLAC|PCM_24 is returned. With an explicit choice only Float is tried.
    std::vector<SampleFormat> tries{format};
    if (!explicitChoice) tries.insert(tries.end(), {SampleFormat::Pcm24, SampleFormat::Pcm16});
    for (SampleFormat f : tries) {
        const int full = container.majorFormat | subtypeFor(f);
        if (formatWorks(full, sampleRate, channels)) return full;
    }
    // This tells the two failures apart. If the requested format works at 44100 Hz, the rate is at
    // fault and a CommandError follows; otherwise the container cannot hold the sample format at
    // all, which is a UsageError.
    if (formatWorks(container.majorFormat | subtypeFor(format), 44100, channels))
        throw CommandError(container.name + " files cannot be written at " + std::to_string(sampleRate) + " Hz");
    throw UsageError(container.name + " files cannot hold " + std::string(sampleFormatName(format)) + " samples");
}

// Only integer PCM subtypes count; float, double and compressed encodings give false.
bool clipsAtFullScale(int fileFormat) {
    switch (fileFormat & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32: return true;
        default: return false;
    }
}

// ---- reading ----

std::unique_ptr<AudioReader> AudioReader::open(const std::string& path) {
    std::string why;
    // Checked before sf_open so that a missing path, a dangling link or a folder gets its own
    // message instead of libsndfile's generic one.
    const PathKind kind = pathKind(path, &why);
    if (kind == PathKind::Missing || kind == PathKind::DanglingLink) throw CommandError(path + ": " + why);
    if (kind == PathKind::Folder) throw CommandError(path + ": is a folder, not an audio file");
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw CommandError(path + ": not a readable audio file (" + libraryError(nullptr) + ")");
    // The file is closed here because no AudioReader owns the handle yet.
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        throw CommandError(path + ": the file reports no channels or no sample rate");
    }
    // A negative count or SF_COUNT_MAX means libsndfile does not know the length, stored as -1.
    const std::int64_t frames = info.frames >= 0 && info.frames < SF_COUNT_MAX ? info.frames : -1;
    // If 1000 frames are readable and the header declares 1500, announced is 1500. With no
    // declared length it equals frames, and it is never below frames.
    const std::int64_t announced = std::max(frames, ::announcedFrames(path).value_or(frames));
    return std::unique_ptr<AudioReader>(new AudioReader(new AudioFileHandle{file}, path, info.channels,
                                                        info.samplerate, frames, announced,
                                                        nearestSampleFormat(info.format)));
}

AudioReader::AudioReader(AudioFileHandle* f, std::string p, int channels, int sampleRate, std::int64_t frames,
                         std::int64_t announcedCount, SampleFormat sampleFormat)
    : file(f), path(std::move(p)), channelCount(channels), rate(sampleRate), frameCount(frames),
      announced(announcedCount), format(sampleFormat) {}

AudioReader::~AudioReader() {
    sf_close(file->sf);
    delete file;
}

// sf_readf_float may return fewer frames than asked, so it is called until count frames are read
// or it returns 0. The write offset is done × channels floats.
std::size_t AudioReader::read(float* interleaved, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const sf_count_t got = sf_readf_float(file->sf, interleaved + done * static_cast<std::size_t>(channelCount),
                                              static_cast<sf_count_t>(count - done));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    // A short read is the end of the file unless sf_error reports a failure.
    if (done < count && sf_error(file->sf) != SF_ERR_NO_ERROR)
        throw CommandError(path + ": read failed (" + libraryError(file->sf) + ")");
    return done;
}

// ---- writing ----

std::unique_ptr<AudioWriter> AudioWriter::create(const std::string& path, int format, int sampleRate, int channels,
                                                  bool replace) {
    // PartialFile is created first. If sf_open_fd fails, the throw destroys the unique_ptr along
    // with it.
    auto partial = std::make_unique<PartialFile>(path, replace);
    SF_INFO info{};
    info.format = format;
    info.samplerate = sampleRate;
    info.channels = channels;
    // The descriptor stays ours: PartialFile closes it after sf_close.
    SNDFILE* file = sf_open_fd(partial->descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!file) throw CommandError("cannot create " + path + " (" + libraryError(nullptr) + ")");
    // Out-of-range floats written as integers saturate instead of wrapping round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::unique_ptr<AudioWriter>(
        new AudioWriter(new AudioFileHandle{file}, std::move(partial), path, channels));
}

AudioWriter::AudioWriter(AudioFileHandle* f, std::unique_ptr<PartialFile> partialFile, std::string p, int channels)
    : file(f), partial(std::move(partialFile)), path(std::move(p)), channelCount(channels) {}

AudioWriter::~AudioWriter() {
    // file is null after finish, which already closed the handle.
    if (file) {
        sf_close(file->sf);
        delete file;
    }
    // The partial file goes with `partial` unless finish() committed it.
}

void AudioWriter::write(const float* interleaved, std::size_t count) {
    // count is in frames; anything short of count written is an error.
    if (!file) throw CommandError(path + ": write after the file was finished");
    const sf_count_t written = sf_writef_float(file->sf, interleaved, static_cast<sf_count_t>(count));
    if (written != static_cast<sf_count_t>(count))
        throw CommandError("cannot write " + path + " (" + libraryError(file->sf) + ")");
}

void AudioWriter::finish() {
    // A second call returns at once.
    if (!file) return;
    SNDFILE* closing = file->sf;
    delete file;
    // file is cleared before sf_close, so the destructor never closes the handle again, even when
    // closing throws.
    file = nullptr;
    if (sf_close(closing) != 0) throw CommandError("cannot write " + path + " (closing the file failed)");
    // Committed only after a successful close. On failure the partial file is never moved into
    // place.
    partial->commit();
}
