// The few libsndfile format numbers the shared end-to-end tests name, for
// their Windows build, where audio files go through marvex's own WAV codec
// (marvex_runner_windows.cpp). Same values as libsndfile's.
#pragma once

enum {
    SF_FORMAT_WAV = 0x010000,
    SF_FORMAT_FLAC = 0x170000,
    SF_FORMAT_PCM_16 = 0x0002,
    SF_FORMAT_PCM_24 = 0x0003,
    SF_FORMAT_PCM_32 = 0x0004,
    SF_FORMAT_FLOAT = 0x0006,
    SF_FORMAT_DOUBLE = 0x0007,
    SF_FORMAT_PCM_U8 = 0x0005,
    SF_FORMAT_SUBMASK = 0x0000FFFF,
    SF_FORMAT_TYPEMASK = 0x0FFF0000,
};
