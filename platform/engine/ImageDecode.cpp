// The one place the picture decoder's implementation is compiled.
#include "platform/engine/Graphics.h"

// Everything the decoder includes comes first, so that the copy below
// renames only the decoder's own calls.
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
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
#undef memcpy
#pragma GCC diagnostic pop

namespace engine {

bool TextureBuffer::Decode(const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
    int width = 0, height = 0, channels = 0;
    // The size comes from the header, which can claim far more pixels than
    // the bytes hold; refuse before the decoder allocates for them.
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels)) return false;
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxDecodedPixels) return false;
    stbi_uc* decoded = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    if (!decoded) return false;
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    pixels_.assign(decoded, decoded + length);
    stbi_image_free(decoded);
    width_ = width;
    height_ = height;
    return true;
}

}  // namespace engine
