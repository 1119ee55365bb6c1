#pragma once

// JPEG pictures, read with libjpeg-turbo. The single-header decoder's JPEG
// reader of the version Debian ships reads and faults outside its own state
// on damaged Huffman tables, and a movie's pictures come from downloads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace engine::jpeg {

struct Size {
    int width = 0;
    int height = 0;
};

// Whether the bytes start as a JPEG file does (the start-of-image marker).
bool IsJpeg(const uint8_t* bytes, size_t size);

// The size the frame header gives, read without decoding; none when the
// headers cannot be read.
std::optional<Size> HeaderSize(const uint8_t* bytes, size_t size);

// Decodes into `pixels`, RGBA rows top first; false when the bytes do not
// decode or give another size than `expected`, which the caller has checked
// against its limits.
bool DecodeRgba(const uint8_t* bytes, size_t size, Size expected, std::vector<uint8_t>& pixels);

}  // namespace engine::jpeg
