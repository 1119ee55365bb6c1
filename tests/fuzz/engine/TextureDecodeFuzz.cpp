// Picture bytes as the loading screen reads them from the device: any bytes
// either decode into a texture whose pixels match its size, or leave the
// texture as it was.

#include "platform/engine/Graphics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::TextureBuffer texture(2, 3);
    const bool decoded = texture.Decode(data, size);
    if (decoded) {
        if (texture.Width() <= 0 || texture.Height() <= 0) std::abort();
    } else if (texture.Width() != 2 || texture.Height() != 3) {
        std::abort();
    }
    const size_t expected = static_cast<size_t>(texture.Width()) * static_cast<size_t>(texture.Height()) * 4;
    if (texture.Pixels().size() != expected) std::abort();
    if (decoded) (void)texture.PixelAt(texture.Width() - 1, texture.Height() - 1);
    return 0;
}
