#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Graphics.h"
#include "svga/ByteStream.h"
#include "svga/MovieEntity.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ShaderPropertyController;

namespace Svga {

// Plays one animation file on a UI object: every picture of the file becomes
// a sprite, every sprite entry a child UI image driven by a
// ShaderPropertyController, and playback steps one movie frame per 0.04 s of
// scaled game time in a routine that Play starts. The player has no
// per-frame call of its own. Main thread only.
class SvgaPlayer : public engine::Component {
public:
    SvgaPlayer();
    ~SvgaPlayer() override;

    // Loads a file from a seekable stream: skips its two header bytes,
    // inflates the rest, parses the movie, makes its sprites and builds one
    // child per sprite entry. The stream is closed once decompression has
    // begun, whether the load succeeds or not. Every failure passes to the
    // caller, and what the earlier steps stored stays. Content past one of
    // the ResourceLimits (inflated size, pictures, sprite entries, frame
    // records, all records, picture pixels) fails with an invalid-data error naming the limit,
    // raised before the memory for it is taken: the inflated size while
    // inflating, the counts before the parse, the pixels before any picture
    // is decoded.
    void LoadSvgaFileData(ByteStream& svgaFileBuffer);
    // The same from the whole file in memory.
    void LoadSvgaFileData(const std::vector<uint8_t>& bytes);

    // Plays `times` passes over the movie (0: until paused); `callback`, when
    // there is one, runs once as the last pass ends. Ignored while playing.
    void Play(int32_t times, std::function<void()> callback);
    // Clears the playing flag; the playback stops at its next step.
    void Pause();

    // The template material: every child image gets its own copy of it.
    std::shared_ptr<engine::SurfaceMaterial> m;

private:
    const std::optional<std::vector<uint8_t>>& InflatedBytes() const { return inflatedBytes_; }
    void InflatedBytes(std::vector<uint8_t> value) { inflatedBytes_ = std::move(value); }
    const std::shared_ptr<Svga::MovieEntity>& MovieEntity() const { return movieEntity_; }
    void MovieEntity(std::shared_ptr<Svga::MovieEntity> value) { movieEntity_ = std::move(value); }
    int32_t PlayedCount() const { return playedCount_; }
    void PlayedCount(int32_t value) { playedCount_ = value; }
    int32_t LoopCount() const { return loopCount_; }
    void LoopCount(int32_t value) { loopCount_ = value; }

    const Svga::MovieParams* MovieParams() const;
    int32_t TotalFrame() const;
    const MapField* Images() const;
    const RepeatedField<SpriteEntity>* Sprites() const;

    void InflateSvgaFile(ByteStream& stream);
    void GetMovieEntity();
    void GetSpritesDic();
    void InitialView();
    void DrawFrame(int32_t currentFrame);
    engine::Routine UpdateFrame(std::function<void()> callback);

    std::optional<std::vector<uint8_t>> inflatedBytes_;
    std::shared_ptr<Svga::MovieEntity> movieEntity_;
    std::map<std::string, std::shared_ptr<engine::SpriteRegion>> SpriteImages;
    bool _isStageInited = false;
    // Shared, so that a child destroyed by someone else leaves a driver that
    // reports its loss instead of a dangling pointer.
    std::vector<std::shared_ptr<ShaderPropertyController>> _subSpritesList;
    int32_t _currentFrame = 0;
    int32_t playedCount_ = 0;
    int32_t loopCount_ = 0;
    bool _isPlaying = false;
    // Which play the running playback belongs to: an accepted Play starts a
    // new one, and a playback of an earlier play ends at its next step.
    uint64_t playSerial_ = 0;
};

}  // namespace Svga
