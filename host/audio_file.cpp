// What both audio backends share.
#include "audio_file.h"

#include <vector>

#include "cli_args.h"
#include "platform_files.h"

// Matching ignores case through lowercase, so "PCM24" and "pcm24" both give Pcm24; any other text,
// the empty string included, gives nullopt.
std::optional<SampleFormat> parseSampleFormat(std::string_view text) {
    const std::string lower = lowercase(text);
    if (lower == "pcm16") return SampleFormat::Pcm16;
    if (lower == "pcm24") return SampleFormat::Pcm24;
    if (lower == "float") return SampleFormat::Float;
    return std::nullopt;
}

std::string_view sampleFormatName(SampleFormat format) {
    switch (format) {
        case SampleFormat::Pcm16: return "pcm16";
        case SampleFormat::Pcm24: return "pcm24";
        case SampleFormat::Float: return "float";
    }
    // Reached only when format holds a value none of the cases name; such a value is reported as
    // pcm24.
    return "pcm24";
}

// explicitChoice is false here, so a container that cannot hold the requested format falls back to
// pcm24, then pcm16.
void writeStereoFile(const std::string& path, const StereoSignal& signal, SampleFormat format, bool replace) {
    const int full = outputFormatFor(containerForPath(path), format, false, signal.sampleRate, 2);
    auto writer = AudioWriter::create(path, full, signal.sampleRate, 2, replace);
    StereoSignalSource source(signal);
    // One block holds 4096 stereo frames, which is 8192 floats; read counts frames and returns 0
    // at the end.
    std::vector<float> block(2 * 4096);
    while (const std::size_t n = source.read(block.data(), 4096)) writer->write(block.data(), n);
    // Without finish the partial file is never moved to path.
    writer->finish();
}

bool sameFile(const std::string& a, const std::string& b) { return sameExistingFile(a, b); }
