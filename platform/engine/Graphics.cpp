/*
 * Implements the bounds-checked parts of the drawing data: blank textures and pixel reads,
 * creation of sprite regions, and material property lookups. A region shares ownership of its
 * texture, so the pixels live as long as a region uses them.
 */
#include "platform/engine/Graphics.h"

#include "platform/base/Errors.h"

namespace engine {

TextureBuffer::TextureBuffer(int width, int height) : width_(width), height_(height) {
    if (width < 0 || height < 0) throw InvalidArgumentError("width", "A texture cannot have a negative size.");
    // Both sides are widened before multiplying, so the product is not computed in int.
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

Rgba TextureBuffer::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw OutOfRangeError("The pixel lies outside the texture.");
    // Four bytes per pixel, row by row: in a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 +
    // 1) * 4 = 36.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return {pixels_[at] / 255.0f, pixels_[at + 1] / 255.0f, pixels_[at + 2] / 255.0f, pixels_[at + 3] / 255.0f};
}

std::shared_ptr<SpriteRegion> SpriteRegion::Create(std::shared_ptr<TextureBuffer> texture, PixelRect area, Vec2 pivot,
                                                   float pixelsPerWorldUnit) {
    if (!texture) throw NullArgumentError("texture");
    if (area.x < 0 || area.y < 0 || area.width < 0 || area.height < 0 ||
        area.x + area.width > static_cast<float>(texture->Width()) ||
        area.y + area.height > static_cast<float>(texture->Height()))
        throw InvalidArgumentError("rect", "The sprite's rectangle must lie inside its texture.");
    if (!(pixelsPerWorldUnit > 0.0f)) throw InvalidArgumentError("pixelsPerWorldUnit", "Pixels per unit must be positive.");
    // The constructor is private, which rules out make_shared and keeps these checks on the way to
    // every new region.
    return std::shared_ptr<SpriteRegion>(new SpriteRegion(std::move(texture), area, pivot, pixelsPerWorldUnit));
}

SpriteRegion::SpriteRegion(std::shared_ptr<TextureBuffer> texture, PixelRect area, Vec2 pivot, float pixelsPerWorldUnit)
    : texture_(std::move(texture)), area_(area), pivot_(pivot), pixelsPerWorldUnit_(pixelsPerWorldUnit) {}

// Returns a copy, or nullopt for a name that was never put; looking up does not add an entry.
std::optional<Matrix4> SurfaceMaterial::FindMatrix(const std::string& name) const {
    auto it = matrices_.find(name);
    if (it == matrices_.end()) return std::nullopt;
    return it->second;
}

std::optional<Rgba> SurfaceMaterial::FindColour(const std::string& name) const {
    auto it = colours_.find(name);
    if (it == colours_.end()) return std::nullopt;
    return it->second;
}

}  // namespace engine
