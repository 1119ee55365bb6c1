/*
 * Keeps four plain numbers that start at zero, with setters that store whatever they are given. A
 * reader that divides by Fps() therefore has to allow for zero.
 */
#pragma once

#include "svga/MessageRuntime.h"

namespace Svga {

// The stage size, frame rate and frame count of a movie.
class MovieParams final : public IMessageOf<MovieParams> {
    SVGA_MESSAGE_OPERATIONS(MovieParams);

public:
    static constexpr int ViewBoxWidthFieldNumber = 1;
    static constexpr int ViewBoxHeightFieldNumber = 2;
    // Matches tag 0x18 in the schema, 3 * 8 + 0; changing one without the other breaks the
    // pairing.
    static constexpr int FpsFieldNumber = 3;
    static constexpr int FramesFieldNumber = 4;

    float ViewBoxWidth() const { return viewBoxWidth_; }
    void ViewBoxWidth(float value) { viewBoxWidth_ = value; }
    float ViewBoxHeight() const { return viewBoxHeight_; }
    void ViewBoxHeight(float value) { viewBoxHeight_ = value; }
    int32_t Fps() const { return fps_; }
    void Fps(int32_t value) { fps_ = value; }
    int32_t Frames() const { return frames_; }
    void Frames(int32_t value) { frames_ = value; }

private:
    float viewBoxWidth_ = 0.0f;
    float viewBoxHeight_ = 0.0f;
    int32_t fps_ = 0;
    int32_t frames_ = 0;
};

}  // namespace Svga
