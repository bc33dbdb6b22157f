// Reading and writing audio files, the output format chosen from the file
// name's extension. On Linux through libsndfile (audio_file_sndfile.cpp): any
// format it reads and writes. On Windows through our own WAV codec
// (audio_file_wav.cpp): WAV only, other formats are refused with a reason.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frame_stream.h"
#include "output_file.h"
#include "stereo_signal.h"

// The backend's open file: libsndfile's handle, or our WAV codec.
struct AudioFileHandle;

enum class SampleFormat { Pcm16, Pcm24, Float };

std::optional<SampleFormat> parseSampleFormat(std::string_view text);  // "pcm16", "pcm24", "float"
std::string_view sampleFormatName(SampleFormat format);

// The container for a file name, from its extension (case-insensitive): the
// backend's major format (libsndfile's), plus a fixed encoding for lossy
// containers.
struct OutputContainer {
    int majorFormat = 0;
    int fixedSubtype = 0;  // non-zero for Ogg Vorbis/Opus and MP3: the sample format does not apply
    std::string name;      // what the user sees in messages, e.g. "FLAC"
};
// Throws UsageError for an extension the backend cannot write.
OutputContainer containerForPath(const std::string& path);

// The backend's full format (libsndfile's) for a container and a sample format. When the
// container cannot hold that sample format: throws UsageError if `explicitChoice`,
// else falls back to pcm24, then pcm16. Throws CommandError when the container
// cannot be written at that rate or channel count.
int outputFormatFor(const OutputContainer& container, SampleFormat format, bool explicitChoice, int sampleRate,
                    int channels);

// True for integer sample formats, which clip what lies beyond full scale.
bool clipsAtFullScale(int fileFormat);

class AudioReader : public FrameSource {
public:
    // Throws CommandError for a missing or unreadable file.
    static std::unique_ptr<AudioReader> open(const std::string& path);
    ~AudioReader() override;
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int channels() const override { return channelCount; }
    int sampleRate() const override { return rate; }
    std::int64_t frames() const override { return frameCount; }
    // What the file's header announces; more than frames() when the data was cut off.
    std::int64_t announcedFrames() const { return announced; }
    std::size_t read(float* interleaved, std::size_t count) override;
    // Nearest of our sample formats to the file's encoding (pcm24 for lossy data).
    SampleFormat sampleFormat() const { return format; }

private:
    AudioReader(AudioFileHandle* file, std::string path, int channels, int rate, std::int64_t frames,
                std::int64_t announced, SampleFormat format);
    AudioFileHandle* file;
    std::string path;
    int channelCount;
    int rate;
    std::int64_t frameCount;
    std::int64_t announced;
    SampleFormat format;
};

// Writes to "<path>.partial" beside the target and moves it into place in
// finish(), so a failed or interrupted render leaves no half-written file
// behind (see PartialFile).
class AudioWriter : public FrameSink {
public:
    // `format` is a full format of the backend (see outputFormatFor). An existing
    // file is only replaced when `replace` is set. Throws CommandError.
    static std::unique_ptr<AudioWriter> create(const std::string& path, int format, int sampleRate, int channels,
                                               bool replace);
    ~AudioWriter() override;  // removes the partial file unless finished
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    int channels() const override { return channelCount; }
    void write(const float* interleaved, std::size_t count) override;  // throws CommandError
    void finish();                                                     // throws CommandError

private:
    AudioWriter(AudioFileHandle* file, std::unique_ptr<PartialFile> partial, std::string path, int channels);
    AudioFileHandle* file;
    std::unique_ptr<PartialFile> partial;
    std::string path;
    int channelCount;
};

// Writes a whole stereo signal to a file (format from the extension).
void writeStereoFile(const std::string& path, const StereoSignal& signal, SampleFormat format, bool replace);

// True when both paths name the same existing file.
bool sameFile(const std::string& a, const std::string& b);
