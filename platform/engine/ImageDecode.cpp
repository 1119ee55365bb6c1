// The one place the picture decoder's implementation is compiled.
#include "platform/engine/Graphics.h"
#include "platform/engine/JpegDecode.h"

// Everything the decoder includes comes first, so that the copy below
// renames only the decoder's own calls.
#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
// The decoder copies zero bytes out of or into a buffer it has not allocated
// yet (an empty first data chunk of a PNG), which is undefined for memcpy;
// its copies go through one that does nothing for an empty range.
namespace {
void* copyBytes(void* to, const void* from, size_t count) { return count == 0 ? to : std::memcpy(to, from, count); }
}  // namespace
#define memcpy(to, from, count) copyBytes(to, from, count)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
// Pictures ship as PNG or JPEG. Only the PNG reader is compiled in: every
// other format is no picture at all, which keeps out the readers whose
// decoded forms take the most memory (a high-dynamic-range picture decodes
// to floats first, four times its RGBA size) and the portable-pixmap reader,
// which in this decoder version reads past its buffer on 16-bit pictures.
// JPEG pictures are read by libjpeg-turbo (JpegDecode.h): this version's JPEG
// reader reads and faults outside its own state on damaged Huffman tables.
#define STBI_ONLY_PNG
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
#undef memcpy
#pragma GCC diagnostic pop

namespace engine {
namespace {

// Whether each chunk of a PNG up to its end chunk lies inside the bytes (true
// for bytes of any other format). The decoder grows its buffer to a data
// chunk's declared length before it reads the chunk, so a few bytes declaring
// a chunk of gigabytes would take that much memory before being refused.
bool PngChunksInside(const uint8_t* bytes, size_t size) {
    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return true;
    constexpr size_t kFraming = 12;  // length, type and checksum
    for (size_t at = sizeof kSignature; size - at >= kFraming;) {
        const uint32_t length = uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
                                uint32_t{bytes[at + 2]} << 8 | uint32_t{bytes[at + 3]};
        if (length > size - at - kFraming) return false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return true;
        at += kFraming + length;
    }
    return false;
}

}  // namespace

std::optional<TextureBuffer::PictureSize> TextureBuffer::ReadSize(const uint8_t* bytes, size_t size,
                                                                  int64_t largestPixels) {
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return std::nullopt;
    if (!PngChunksInside(bytes, size)) return std::nullopt;
    int width = 0, height = 0, channels = 0;
    if (jpeg::IsJpeg(bytes, size)) {
        const auto header = jpeg::HeaderSize(bytes, size);
        if (!header) return std::nullopt;
        width = header->width;
        height = header->height;
    } else if (!stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels)) {
        return std::nullopt;
    }
    if (width <= 0 || height <= 0) return std::nullopt;
    if (static_cast<int64_t>(width) * height > std::min(largestPixels, kMaxDecodedPixels)) return std::nullopt;
    return PictureSize{width, height};
}

bool TextureBuffer::Decode(const uint8_t* bytes, size_t size, int64_t largestPixels) {
    // The size comes from the header, which can claim far more pixels than
    // the bytes hold; refuse before the decoder allocates for them.
    const auto claimed = ReadSize(bytes, size, largestPixels);
    if (!claimed) return false;
    if (jpeg::IsJpeg(bytes, size)) {
        std::vector<uint8_t> decoded;
        if (!jpeg::DecodeRgba(bytes, size, {claimed->width, claimed->height}, decoded)) return false;
        pixels_ = std::move(decoded);
        width_ = claimed->width;
        height_ = claimed->height;
        return true;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* decoded = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    if (!decoded) return false;
    // The decoder keeps to the size its header read gave; a picture that came
    // out otherwise is not one to trust.
    if (width != claimed->width || height != claimed->height) {
        stbi_image_free(decoded);
        return false;
    }
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    pixels_.assign(decoded, decoded + length);
    stbi_image_free(decoded);
    width_ = width;
    height_ = height;
    return true;
}

}  // namespace engine
