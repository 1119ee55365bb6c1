#pragma once

#include "platform/engine/Math.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A picture in memory: RGBA, 8 bits a channel, rows from the top.
class TextureBuffer {
public:
    // A blank (transparent black) texture; negative sizes are invalid arguments.
    TextureBuffer(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    Rgba PixelAt(int x, int y) const;  // components 0..1; out of range is an error

    // The most pixels a decoded picture may have (8192 x 4096, 128 MB of RGBA).
    static constexpr int64_t kMaxDecodedPixels = int64_t{1} << 25;

    struct PictureSize {
        int width = 0;
        int height = 0;
    };
    // The size an encoded picture's header claims, read without decoding it:
    // what Decode would give, or nothing when Decode would refuse the bytes
    // for what the header says (no picture, an empty or too large size) or
    // for a PNG chunk that runs past the end of the bytes.
    static std::optional<PictureSize> ReadSize(const uint8_t* bytes, size_t size,
                                               int64_t largestPixels = kMaxDecodedPixels);

    // Decodes an encoded picture (PNG or JPEG) and takes its size and pixels.
    // Bytes that are no picture (a picture of any other format among them),
    // and pictures of more than `largestPixels` pixels (never more than
    // kMaxDecodedPixels), give false and leave the texture as it was; the
    // size is read from the header first, so a refused claim takes no memory.
    bool Decode(const uint8_t* bytes, size_t size, int64_t largestPixels = kMaxDecodedPixels);
    bool Decode(const std::vector<uint8_t>& bytes, int64_t largestPixels = kMaxDecodedPixels) {
        return Decode(bytes.data(), bytes.size(), largestPixels);
    }

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

struct PixelRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const PixelRect&) const = default;
};

// A region of a texture drawn as one picture: its rectangle in pixels, its
// pivot relative to that rectangle (0..1) and how many pixels make one unit.
class SpriteRegion {
public:
    static constexpr float kDefaultPixelsPerWorldUnit = 100.0f;

    // The texture must exist, the rectangle lie inside it and the pixels per
    // unit be positive; otherwise an argument error.
    static std::shared_ptr<SpriteRegion> Create(std::shared_ptr<TextureBuffer> texture, PixelRect area, Vec2 pivot,
                                                float pixelsPerWorldUnit = kDefaultPixelsPerWorldUnit);

    const std::shared_ptr<TextureBuffer>& Texture() const { return texture_; }
    PixelRect Area() const { return area_; }
    Vec2 Pivot() const { return pivot_; }
    float PixelsPerWorldUnit() const { return pixelsPerWorldUnit_; }

private:
    SpriteRegion(std::shared_ptr<TextureBuffer> texture, PixelRect area, Vec2 pivot, float pixelsPerWorldUnit);
    std::shared_ptr<TextureBuffer> texture_;
    PixelRect area_;
    Vec2 pivot_;
    float pixelsPerWorldUnit_;
};

// What a shader draws with: a shader name and named properties. Copies are
// independent.
class SurfaceMaterial {
public:
    explicit SurfaceMaterial(std::string shaderName = {}) : shaderName_(std::move(shaderName)) {}

    const std::string& ShaderName() const { return shaderName_; }

    void PutMatrix(const std::string& name, const Matrix4& value) { matrices_[name] = value; }
    std::optional<Matrix4> FindMatrix(const std::string& name) const;
    void PutColour(const std::string& name, Rgba value) { colours_[name] = value; }
    std::optional<Rgba> FindColour(const std::string& name) const;

private:
    std::string shaderName_;
    std::map<std::string, Matrix4> matrices_;
    std::map<std::string, Rgba> colours_;
};

}  // namespace engine
