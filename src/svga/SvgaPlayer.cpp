#include "svga/SvgaPlayer.h"

#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Task.h"
#include "platform/engine/Ui.h"
#include "svga/ShaderPropertyController.h"

#include <climits>
#include <cstdint>
#include <utility>

namespace Svga {
namespace {

// One movie frame per this much scaled game time, whatever the file's fps.
constexpr double kFrameSeconds = 0.04;
constexpr float kPixelsPerUnit = 100.0f;

// Counters step in 32 bits and wrap, as the file's int32 values would.
int32_t Next(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u); }

// The movie's wire form, read just far enough to count the elements of its
// lists: pictures (field 3 of the movie), sprite entries (4), audio entries
// (5), the frame records of a sprite entry (2) and the shapes of a frame (5).
// Whatever it cannot read it leaves to the parser, which refuses it; the
// records counted up to there are all the parser could build.
class WireScan {
public:
    WireScan(const uint8_t* begin, const uint8_t* end) : at_(begin), end_(end) {}

    // The next field's number and wire type; false at the end or on damage.
    bool Next(uint32_t& field, uint32_t& type) {
        uint64_t tag = 0;
        if (at_ == end_ || !Varint(tag) || (tag >> 3) == 0 || (tag >> 3) > UINT32_MAX) return false;
        field = static_cast<uint32_t>(tag >> 3);
        type = static_cast<uint32_t>(tag & 7);
        return true;
    }
    // The body of a length-delimited field, stepped over.
    bool Body(WireScan& body) {
        uint64_t length = 0;
        if (!Varint(length) || length > static_cast<uint64_t>(end_ - at_)) return false;
        body = WireScan(at_, at_ + length);
        at_ += length;
        return true;
    }
    // Steps over the value of a field of that type and number.
    bool Skip(uint32_t field, uint32_t type, int depth = 0) {
        uint64_t ignored = 0;
        WireScan body(nullptr, nullptr);
        switch (type) {
            case 0: return Varint(ignored);
            case 1: return Step(8);
            case 2: return Body(body);
            case 5: return Step(4);
            case 3: {
                if (depth >= kDeepestGroup) return false;
                uint32_t innerField = 0, innerType = 0;
                while (Next(innerField, innerType)) {
                    if (innerType == 4) return innerField == field;
                    if (!Skip(innerField, innerType, depth + 1)) return false;
                }
                return false;
            }
            default: return false;
        }
    }

private:
    static constexpr int kDeepestGroup = 100;

    bool Varint(uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64 && at_ != end_; shift += 7) {
            const uint8_t byte = *at_++;
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }
    bool Step(size_t count) {
        if (count > static_cast<size_t>(end_ - at_)) return false;
        at_ += count;
        return true;
    }

    const uint8_t* at_;
    const uint8_t* end_;
};

constexpr uint32_t kMovieImagesField = 3;
constexpr uint32_t kMovieSpritesField = 4;
constexpr uint32_t kMovieAudiosField = 5;
constexpr uint32_t kSpriteFramesField = 2;
constexpr uint32_t kFrameShapesField = 5;
constexpr uint32_t kLengthDelimited = 2;

}  // namespace

SvgaPlayer::MovieCounts SvgaPlayer::CountRecords(const std::vector<uint8_t>& content) {
    MovieCounts counts;
    WireScan movie(content.data(), content.data() + content.size());
    uint32_t field = 0, type = 0;
    while (movie.Next(field, type)) {
        if (type != kLengthDelimited) {
            if (!movie.Skip(field, type)) break;
            continue;
        }
        WireScan body(nullptr, nullptr);
        if (!movie.Body(body)) break;
        if (field == kMovieImagesField || field == kMovieAudiosField) ++counts.records;
        if (field != kMovieSpritesField) continue;
        ++counts.sprites;
        ++counts.records;
        WireScan& sprite = body;
        while (sprite.Next(field, type)) {
            if (field != kSpriteFramesField || type != kLengthDelimited) {
                if (!sprite.Skip(field, type)) break;
                continue;
            }
            WireScan frame(nullptr, nullptr);
            if (!sprite.Body(frame)) break;
            ++counts.frames;
            ++counts.records;
            while (frame.Next(field, type)) {
                if (field == kFrameShapesField && type == kLengthDelimited) ++counts.records;
                if (!frame.Skip(field, type)) break;
            }
        }
    }
    return counts;
}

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
    const MovieCounts counts = CountRecords(*bytes);
    const Velmora::ResourceLimits limits = Velmora::ResourceLimits::Current();
    Velmora::ResourceLimits::Check(counts.sprites, limits.movieSprites, "movieSprites", "The animation",
                                   "sprite entries");
    Velmora::ResourceLimits::Check(counts.frames, limits.movieFrames, "movieFrames", "The animation",
                                   "frame records");
    Velmora::ResourceLimits::Check(counts.records, limits.movieRecords, "movieRecords", "The animation",
                                   "records (pictures, sprite entries, frame records, shapes and audio entries)");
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
