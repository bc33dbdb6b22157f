/*
 * Draws "label [####....] NN%" on one line, going back to its start with '\r' on each redraw.
 * update redraws at most every 100 ms; draw prints only when the progress in tenths of a percent
 * has changed; finish shows 100% and ends the line; the destructor blanks the line when finish was
 * never reached.
 */
#include "progress_bar.h"

#include <algorithm>

#include "platform_console.h"

namespace {
constexpr int kWidth = 40;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}  // namespace

ProgressBar::ProgressBar(std::FILE* stream, std::string text, std::int64_t frames)
    : out(stream), label(std::move(text)), total(std::max<std::int64_t>(frames, 1)) {
    draw(0);
}

ProgressBar::~ProgressBar() {
    if (!finished) {
        // Spaces over the widest line: label, " [", 40 bar characters, "] " and "%3d%%" make label
        // + 48 characters, within label + 50.
        std::fprintf(out, "\r%*s\r", kWidth + static_cast<int>(label.size()) + 10, "");
        std::fflush(out);
    }
}

bool ProgressBar::wanted(std::int64_t frames, int sampleRate, double minimumSeconds) {
    // Long means more than minimumSeconds of frames: at 48000 Hz with the default 10 s, over
    // 480000 frames.
    return sampleRate > 0 && static_cast<double>(frames) > minimumSeconds * sampleRate && stderrIsTerminal();
}

void ProgressBar::update(std::int64_t done) {
    const auto now = std::chrono::steady_clock::now();
    // Measured from lastDraw, which draw sets even when it prints nothing.
    if (now - lastDraw < kRedrawInterval) return;
    draw(done);
}

void ProgressBar::finish() {
    if (finished) return;
    draw(total);
    std::fputc('\n', out);
    std::fflush(out);
    finished = true;
}

void ProgressBar::draw(std::int64_t done) {
    // Clamped so counts past total still show 100%. For 250 of 1000 frames: permille 250, filled
    // 10 of 40, "25%". lastPermille starts at -1, so the first draw always prints.
    const int permille = static_cast<int>(std::clamp<std::int64_t>(done * 1000 / total, 0, 1000));
    lastDraw = std::chrono::steady_clock::now();
    if (permille == lastPermille) return;
    lastPermille = permille;
    const int filled = permille * kWidth / 1000;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::fprintf(out, "\r%s [%s] %3d%%", label.c_str(), bar.c_str(), permille / 10);
    std::fflush(out);
}
