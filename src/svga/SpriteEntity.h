#pragma once

#include "svga/FrameEntity.h"
#include "svga/MessageRuntime.h"

namespace Svga {

// A sprite: the picture it shows and its state in every frame.
class SpriteEntity final : public IMessageOf<SpriteEntity> {
    SVGA_MESSAGE_OPERATIONS(SpriteEntity);

public:
    static constexpr int ImageKeyFieldNumber = 1;
    static constexpr int FramesFieldNumber = 2;

    const std::string& ImageKey() const { return imageKey_.Get(); }
    void ImageKey(std::optional<std::string> value) { imageKey_.Set(detail::RequireText(std::move(value))); }
    // There is no setter for the list: callers change it in place through this reference.
    RepeatedField<FrameEntity>& Frames() { return frames_; }
    const RepeatedField<FrameEntity>& Frames() const { return frames_; }

private:
    detail::TextStore imageKey_;
    RepeatedField<FrameEntity> frames_;
};

}  // namespace Svga
