/*
 * Holds one parsed animation in memory, with its parameters, pictures, sprites and audio entries.
 * SvgaPlayer gets one from Parser().ParseFrom, reads the stage size and frame count from its
 * parameters, and makes textures of its pictures, which the sprites then find by image key.
 */
#pragma once

#include "svga/AudioEntity.h"
#include "svga/MessageRuntime.h"
#include "svga/MovieParams.h"
#include "svga/SpriteEntity.h"

namespace Svga {

// The whole content of an animation file: its pictures by key, its sprites in
// drawing order, and what the player keeps without using.
class MovieEntity final : public IMessageOf<MovieEntity> {
    SVGA_MESSAGE_OPERATIONS(MovieEntity);

public:
    static constexpr int VersionFieldNumber = 1;
    static constexpr int ParamsFieldNumber = 2;
    static constexpr int ImagesFieldNumber = 3;
    static constexpr int SpritesFieldNumber = 4;
    static constexpr int AudiosFieldNumber = 5;

    const std::string& Version() const { return version_.Get(); }
    void Version(std::optional<std::string> value) { version_.Set(detail::RequireText(std::move(value))); }
    // Null until set or parsed; SvgaPlayer then counts zero frames, and its InitialView throws for
    // want of a stage size.
    const std::shared_ptr<MovieParams>& Params() const { return params_; }
    void Params(std::shared_ptr<MovieParams> value) { params_ = std::move(value); }
    // The containers have no setters, so callers change them in place through the reference.
    MapField& Images() { return images_; }
    const MapField& Images() const { return images_; }
    RepeatedField<SpriteEntity>& Sprites() { return sprites_; }
    const RepeatedField<SpriteEntity>& Sprites() const { return sprites_; }
    RepeatedField<AudioEntity>& Audios() { return audios_; }
    const RepeatedField<AudioEntity>& Audios() const { return audios_; }

private:
    detail::TextStore version_;
    std::shared_ptr<MovieParams> params_;
    MapField images_;
    RepeatedField<SpriteEntity> sprites_;
    RepeatedField<AudioEntity> audios_;
};

}  // namespace Svga
