// Picture bytes as the loading screen reads them from the device: any bytes
// either decode into a texture whose pixels match its size, or leave the
// texture as it was. Pictures are held to a small size, so a header claiming
// millions of pixels is refused before the decoder allocates for it and the
// fuzzer spends its time on the pictures it can decode.

#include "platform/engine/Graphics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr int64_t kLargestPixels = 1 << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::TextureBuffer texture(2, 3);
    const auto claimed = engine::TextureBuffer::ReadSize(data, size, kLargestPixels);
    const bool decoded = texture.Decode(data, size, kLargestPixels);
    if (decoded) {
        if (texture.Width() <= 0 || texture.Height() <= 0) std::abort();
        // The decoder gives the size the header claimed, within the limit.
        if (!claimed || claimed->width != texture.Width() || claimed->height != texture.Height()) std::abort();
    } else if (texture.Width() != 2 || texture.Height() != 3) {
        std::abort();
    }
    const size_t expected = static_cast<size_t>(texture.Width()) * static_cast<size_t>(texture.Height()) * 4;
    if (texture.Pixels().size() != expected) std::abort();
    if (decoded) (void)texture.PixelAt(texture.Width() - 1, texture.Height() - 1);
    return 0;
}
