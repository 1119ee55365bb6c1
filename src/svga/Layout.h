/*
 * Declares a message of four floats, with its accessors written out and its shared operations
 * declared by the macro.
 */
#pragma once

#include "svga/MessageRuntime.h"

namespace Svga {

// A rectangle of a frame's layout; kept but not drawn.
class Layout final : public IMessageOf<Layout> {
    // With no child messages there is no size cache here, so Access calls CalculateSize again when
    // a parent writes it.
    SVGA_MESSAGE_OPERATIONS(Layout);

public:
    static constexpr int XFieldNumber = 1;
    static constexpr int YFieldNumber = 2;
    static constexpr int WidthFieldNumber = 3;
    static constexpr int HeightFieldNumber = 4;

    float X() const { return x_; }
    void X(float value) { x_ = value; }
    float Y() const { return y_; }
    void Y(float value) { y_ = value; }
    float Width() const { return width_; }
    void Width(float value) { width_ = value; }
    float Height() const { return height_; }
    void Height(float value) { height_ = value; }

private:
    float x_ = 0.0f;
    float y_ = 0.0f;
    float width_ = 0.0f;
    float height_ = 0.0f;
};

}  // namespace Svga
