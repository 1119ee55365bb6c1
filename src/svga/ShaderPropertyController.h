#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "svga/FrameEntity.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Svga {
class SvgaPlayer;
}

// Applies one sprite's frame records to its child UI image when the player
// draws a frame: the record's alpha becomes the image colour's alpha, and its
// 2-D transform, taken about the object's world position, becomes the
// material's matrix "_Matrix32", which the material's shader places the
// sprite by. The driver itself moves nothing. Main thread only.
class ShaderPropertyController : public engine::Component {
public:
    static constexpr const char* kMatrixProperty = "_Matrix32";

    // This sprite's records, one per movie frame, shared with the player's movie.
    std::vector<std::shared_ptr<Svga::FrameEntity>> frameEntities;

    // Applies record `currentFrame`; an index outside frameEntities raises
    // OutOfRangeError and changes nothing.
    void DrawFrame(int32_t currentFrame);

    // Finds the player on this object or above it.
    void OnStart() override;

private:
    void UpdateMatrix32();

    std::array<float, 6> _matrix32{};
    float _alpha = 0.0f;
    engine::Ref<Svga::SvgaPlayer> _svgaPlayer;
    engine::Vec2 _viewBoxRect;
};
