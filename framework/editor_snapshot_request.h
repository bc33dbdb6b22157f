// Our own vendor-specific request (effVendorSpecific with index 'MxSn' and a
// pointer to this record): the editor draws itself without a display into the
// host's buffer. marvex uses it for screenshots; other hosts never send it.
#pragma once

#include <cstdint>

#include "vst_abi.h"

constexpr VstInt32 kEditorSnapshotRequest = fourCharId('M', 'x', 'S', 'n');

struct EditorSnapshotRequest {
    // In: the buffer's size, which must be the editor's (effEditGetRect).
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width * height pixels, rows top to bottom, 4 bytes each: red, green, blue, alpha.
    std::uint8_t* rgba = nullptr;
};
