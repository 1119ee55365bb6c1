#include "svga/SvgaPlayer.h"

#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Task.h"
#include "platform/engine/Ui.h"
#include "svga/RecordCount.h"
#include "svga/ShaderPropertyController.h"

#include <utility>

namespace Svga {
namespace {

// One movie frame per this much scaled game time, whatever the file's fps.
constexpr double kFrameSeconds = 0.04;
constexpr float kPixelsPerUnit = 100.0f;

// Counters step in 32 bits and wrap, as the file's int32 values would.
int32_t Next(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u); }

}  // namespace

SvgaPlayer::SvgaPlayer() = default;
SvgaPlayer::~SvgaPlayer() = default;

const Svga::MovieParams* SvgaPlayer::MovieParams() const { return movieEntity_ ? movieEntity_->Params().get() : nullptr; }

int32_t SvgaPlayer::TotalFrame() const {
    const Svga::MovieParams* params = MovieParams();
    return params ? params->Frames() : 0;
}

const MapField* SvgaPlayer::Images() const { return movieEntity_ ? &movieEntity_->Images() : nullptr; }

const RepeatedField<SpriteEntity>* SvgaPlayer::Sprites() const {
    return movieEntity_ ? &movieEntity_->Sprites() : nullptr;
}

void SvgaPlayer::LoadSvgaFileData(ByteStream& svgaFileBuffer) {
    InflateSvgaFile(svgaFileBuffer);
    GetMovieEntity();
    GetSpritesDic();
    InitialView();
}

void SvgaPlayer::LoadSvgaFileData(const std::vector<uint8_t>& bytes) {
    {
        MemoryByteStream stream(bytes);
        // Inflating closes the stream, also when it fails.
        InflateSvgaFile(stream);
    }
    GetMovieEntity();
    GetSpritesDic();
    InitialView();
}

void SvgaPlayer::InflateSvgaFile(ByteStream& stream) {
    // The two bytes skipped are the zlib header; the Adler-32 trailer after
    // the deflate data is never read either.
    stream.Seek(2);
    InflatedBytes(InflateWhole(stream, Velmora::ResourceLimits::Current().largestMovieBytes));
}

void SvgaPlayer::GetMovieEntity() {
    const auto& bytes = InflatedBytes();
    if (!bytes) return;
    // Each record of the content costs far more memory as an object than as
    // the two bytes it may take in the file: count them before parsing.
    const RecordCount counts = RecordCount::Of(*bytes);
    const Velmora::ResourceLimits limits = Velmora::ResourceLimits::Current();
    Velmora::ResourceLimits::Check(counts.pictures, limits.moviePictures, "moviePictures", "The animation",
                                   "pictures");
    Velmora::ResourceLimits::Check(counts.sprites, limits.movieSprites, "movieSprites", "The animation",
                                   "sprite entries");
    Velmora::ResourceLimits::Check(counts.frames, limits.movieFrames, "movieFrames", "The animation",
                                   "frame records");
    Velmora::ResourceLimits::Check(counts.records, limits.movieRecords, "movieRecords", "The animation",
                                   "records (list elements and unknown fields)");
    MovieEntity(Svga::MovieEntity::Parser().ParseFrom(*bytes));
}

void SvgaPlayer::GetSpritesDic() {
    const MapField* images = Images();
    // Every picture's size is read from its header before any is decoded, so
    // a movie whose pictures claim too many pixels makes no texture at all.
    if (images != nullptr) {
        uint64_t pixels = 0;
        for (const auto& [key, bytes] : *images) {
            if (const auto size = engine::TextureBuffer::ReadSize(bytes->data(), bytes->size())) {
                pixels += static_cast<uint64_t>(size->width) * static_cast<uint64_t>(size->height);
            }
        }
        Velmora::ResourceLimits::Check(pixels, Velmora::ResourceLimits::Current().moviePixels, "moviePixels",
                                       "The animation", "picture pixels");
    }
    SpriteImages = {};
    if (images == nullptr) return;
    for (const auto& [key, bytes] : *images) {
        auto texture = std::make_shared<engine::TextureBuffer>(1, 1);
        // Bytes that are no picture leave the 1 x 1 texture as it is; the
        // sprite is then that one blank pixel.
        texture->Decode(*bytes);
        const engine::PixelRect whole{0.0f, 0.0f, static_cast<float>(texture->Width()),
                                      static_cast<float>(texture->Height())};
        SpriteImages[key] = engine::SpriteRegion::Create(texture, whole, {0.5f, 0.5f}, kPixelsPerUnit);
    }
}

void SvgaPlayer::InitialView() {
    engine::SceneObject* self = Owner();
    const Svga::MovieParams* params = MovieParams();
    if (params == nullptr) throw InvalidDataError("The movie has no parameters, so its stage size is unknown.");
    auto* stage = self->FindComponent<engine::RectLayout>();
    if (stage == nullptr) throw InvalidOperationError("The SvgaPlayer's object has no rectangle layout.");
    stage->SetSize({params->ViewBoxWidth(), params->ViewBoxHeight()});

    const RepeatedField<SpriteEntity>* sprites = Sprites();
    if (sprites == nullptr || sprites->empty()) return;
    for (int i = 0; i < sprites->Count(); ++i) {
        const SpriteEntity& entry = *(*sprites)[i];
        engine::SceneObject* child = engine::Scene::CreateObject(entry.ImageKey());
        auto* image = child->AttachComponent<engine::UiImage>();
        image->SetSurface(m ? std::make_shared<engine::SurfaceMaterial>(*m) : std::make_shared<engine::SurfaceMaterial>());
        auto* driver = child->AttachComponent<ShaderPropertyController>();
        // Appended as the last child: later entries draw above earlier ones.
        child->MoveUnder(self, true);

        const auto sprite = SpriteImages.find(entry.ImageKey());
        if (sprite == SpriteImages.end()) {
            throw KeyNotFoundError("The given key '" + entry.ImageKey() + "' was not present in the dictionary.");
        }
        image->SetPicture(sprite->second);

        auto* rect = child->FindComponent<engine::RectLayout>();
        rect->SetAnchorLow({0.0f, 1.0f});
        rect->SetAnchorHigh({0.0f, 1.0f});
        rect->SetPivot({0.0f, 1.0f});
        rect->SetOffsetFromAnchors({0.0f, 0.0f});
        child->SetScaleInParent(engine::Vec3::One());
        const auto& texture = sprite->second->Texture();
        rect->SetSize({static_cast<float>(texture->Width()), static_cast<float>(texture->Height())});

        driver->frameEntities.assign(entry.Frames().begin(), entry.Frames().end());
        _subSpritesList.push_back(std::static_pointer_cast<ShaderPropertyController>(driver->shared_from_this()));
        _isStageInited = true;
    }
}

void SvgaPlayer::Play(int32_t times, std::function<void()> callback) {
    if (_isPlaying) return;
    PlayedCount(0);
    LoopCount(times);
    _isPlaying = true;
    // A paused playback that has not taken its next step yet would otherwise
    // step beside the new one on the same frame index.
    ++playSerial_;
    StartRoutine(UpdateFrame(std::move(callback)));
}

void SvgaPlayer::Pause() { _isPlaying = false; }

void SvgaPlayer::DrawFrame(int32_t currentFrame) {
    for (size_t i = 0; i < _subSpritesList.size(); ++i) _subSpritesList[i]->DrawFrame(currentFrame);
}

engine::Routine SvgaPlayer::UpdateFrame(std::function<void()> callback) {
    const uint64_t serial = playSerial_;
    while (true) {
        if (LoopCount() != 0 && PlayedCount() >= LoopCount()) co_return;
        // In 64 bits: a frame count of INT32_MIN must not wrap to "never".
        if (static_cast<int64_t>(_currentFrame) > static_cast<int64_t>(TotalFrame()) - 1) {
            _currentFrame = 0;
            PlayedCount(Next(PlayedCount()));
            if (LoopCount() != 0 && PlayedCount() >= LoopCount()) {
                _isPlaying = false;
                if (callback) callback();
                co_return;
            }
        }
        DrawFrame(_currentFrame);
        const bool playing = _isPlaying;
        _currentFrame = Next(_currentFrame);
        if (!playing) co_return;
        // Without parameters every step wraps and counts a pass, so a counted
        // play runs out at once; an endless one waits like a movie would
        // rather than never giving control back.
        if (MovieParams() == nullptr && LoopCount() != 0) continue;
        co_await engine::WaitGameSeconds(kFrameSeconds);
        if (serial != playSerial_) co_return;
    }
}

}  // namespace Svga
