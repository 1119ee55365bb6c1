/*
 * Holds one message's fields and exposes each through a getter, with same-named setter overloads
 * for all but the list; the macro declares parsing, writing, comparing and cloning over the field
 * rules. Child messages are shared pointers: a null one means the field is absent, and one passed
 * in stays shared with the caller until a clone copies it.
 */
#pragma once

#include "svga/Layout.h"
#include "svga/MessageRuntime.h"
#include "svga/ShapeEntity.h"
#include "svga/Transform.h"

namespace Svga {

// One sprite in one frame: its opacity and transform, and what the player
// keeps without using (layout, clip path, shapes).
class FrameEntity final : public IMessageOf<FrameEntity> {
    SVGA_MESSAGE_OPERATIONS(FrameEntity);

public:
    static constexpr int AlphaFieldNumber = 1;
    static constexpr int LayoutFieldNumber = 2;
    static constexpr int TransformFieldNumber = 3;
    static constexpr int ClipPathFieldNumber = 4;
    static constexpr int ShapesFieldNumber = 5;

    float Alpha() const { return alpha_; }
    void Alpha(float value) { alpha_ = value; }
    const std::shared_ptr<Svga::Layout>& Layout() const { return layout_; }
    void Layout(std::shared_ptr<Svga::Layout> value) { layout_ = std::move(value); }
    const std::shared_ptr<Svga::Transform>& Transform() const { return transform_; }
    void Transform(std::shared_ptr<Svga::Transform> value) { transform_ = std::move(value); }
    const std::string& ClipPath() const { return clipPath_.Get(); }
    // No value raises NullArgumentError. An empty text is accepted and frees the stored string.
    void ClipPath(std::optional<std::string> value) { clipPath_.Set(detail::RequireText(std::move(value))); }
    RepeatedField<ShapeEntity>& Shapes() { return shapes_; }
    const RepeatedField<ShapeEntity>& Shapes() const { return shapes_; }

private:
    float alpha_ = 0.0f;
    std::shared_ptr<Svga::Layout> layout_;
    std::shared_ptr<Svga::Transform> transform_;
    detail::TextStore clipPath_;
    RepeatedField<ShapeEntity> shapes_;
};

}  // namespace Svga
