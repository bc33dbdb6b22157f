// A one-line progress bar on a terminal, redrawn in place with '\r'.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class ProgressBar {
public:
    ProgressBar(std::FILE* out, std::string label, std::int64_t total);
    ~ProgressBar();  // clears the line if finish() was not reached
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::int64_t done);
    void finish();

    // The bar is worth showing: stderr is a terminal and the job is long.
    static bool wanted(std::int64_t frames, int sampleRate, double minimumSeconds = 10.0);

private:
    void draw(std::int64_t done);
    std::FILE* out;
    std::string label;
    std::int64_t total;
    int lastPermille = -1;
    bool finished = false;
    std::chrono::steady_clock::time_point lastDraw{};
};
