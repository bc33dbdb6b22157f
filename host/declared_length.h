// What an audio file's header says about its length, read independently of
// libsndfile, which quietly shortens a file whose data was cut off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Frames the header of a WAV or AIFF file announces; nothing for other
// formats, for headers written by streaming tools (size 0 or 0xFFFFFFFF) and
// for anything unreadable.
std::optional<std::int64_t> announcedFrames(const std::string& path);
