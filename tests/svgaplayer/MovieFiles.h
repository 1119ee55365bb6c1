#pragma once

// Animation files for the player tests: small movies built with the message
// classes, written and wrapped in a zlib stream, and PNG pictures to put in
// them.

#include "svga/ByteStream.h"
#include "svga/Svga.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace playertest {

// A seekable stream that is not one over memory and hands out at most
// `piece` bytes a read, as a file would.
class TrickleStream final : public Svga::ByteStream {
public:
    explicit TrickleStream(std::span<const uint8_t> bytes, size_t piece = 1000) : inner_(bytes), piece_(piece) {}
    bool CanSeek() const override { return inner_.CanSeek(); }
    void Seek(int64_t position) override { inner_.Seek(position); }
    size_t Read(uint8_t* buffer, size_t count) override { return inner_.Read(buffer, std::min(count, piece_)); }
    void Close() override { inner_.Close(); }
    bool IsClosed() const override { return inner_.IsClosed(); }

private:
    Svga::MemoryByteStream inner_;
    size_t piece_;
};

inline void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A zlib stream (two header bytes, raw deflate data, Adler-32 trailer).
inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& content) {
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, content.data(), static_cast<uLong>(content.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    out.resize(size);
    return out;
}

// An RGBA PNG of `width` x `height` whose image data inflates to `rows`.
inline std::vector<uint8_t> PngOf(uint32_t width, uint32_t height, const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto chunk = [&png](const char* type, const std::vector<uint8_t>& data) {
        PutBigEndian32(png, static_cast<uint32_t>(data.size()));
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        PutBigEndian32(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
    };
    std::vector<uint8_t> header;
    PutBigEndian32(header, width);
    PutBigEndian32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    chunk("IHDR", header);
    chunk("IDAT", Deflate(rows));
    chunk("IEND", {});
    return png;
}

// An opaque RGBA PNG of the given size, each pixel a colour of its own.
inline std::vector<uint8_t> Png(int width, int height) {
    std::vector<uint8_t> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            rows.insert(rows.end(), {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 40), 200, 255});
        }
    }
    return PngOf(static_cast<uint32_t>(width), static_cast<uint32_t>(height), rows);
}

// A PNG whose header claims `width` x `height` pixels while its data holds
// almost nothing: a few bytes that would have the decoder allocate for the
// whole claimed size.
inline std::vector<uint8_t> ClaimingPng(uint32_t width, uint32_t height) { return PngOf(width, height, {0, 0, 0, 0, 0}); }

inline void PutVarint(std::vector<uint8_t>& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// A length-delimited field `field` holding `body`, in the wire form.
inline void PutField(std::vector<uint8_t>& out, uint32_t field, const std::vector<uint8_t>& body) {
    PutVarint(out, (uint64_t{field} << 3) | 2);
    PutVarint(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

inline std::vector<uint8_t> Write(const Svga::MovieEntity& movie) {
    std::string buffer;
    {
        google::protobuf::io::StringOutputStream stream(&buffer);
        google::protobuf::io::CodedOutputStream output(&stream);
        movie.WriteTo(output);
    }
    return {buffer.begin(), buffer.end()};
}

inline std::vector<uint8_t> File(const Svga::MovieEntity& movie) { return Deflate(Write(movie)); }

// A movie with a stage of `width` x `height` and `frames` frames, or one
// without parameters when `frames` is none.
inline std::shared_ptr<Svga::MovieEntity> Movie(std::optional<int32_t> frames, float width = 300.0f,
                                                float height = 200.0f) {
    auto movie = std::make_shared<Svga::MovieEntity>();
    movie->Version("2.0");
    if (frames) {
        auto params = std::make_shared<Svga::MovieParams>();
        params->ViewBoxWidth(width);
        params->ViewBoxHeight(height);
        params->Fps(20);  // never used: the player keeps its own rate
        params->Frames(*frames);
        movie->Params(params);
    }
    return movie;
}

inline void AddImage(Svga::MovieEntity& movie, const std::string& key, std::vector<uint8_t> bytes) {
    movie.Images().Set(key, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
}

inline std::shared_ptr<Svga::Transform> MakeTransform(float a, float b, float c, float d, float tx, float ty) {
    auto t = std::make_shared<Svga::Transform>();
    t->A(a);
    t->B(b);
    t->C(c);
    t->D(d);
    t->Tx(tx);
    t->Ty(ty);
    return t;
}

inline std::shared_ptr<Svga::FrameEntity> Frame(float alpha, std::shared_ptr<Svga::Transform> transform = nullptr) {
    auto frame = std::make_shared<Svga::FrameEntity>();
    frame->Alpha(alpha);
    frame->Transform(std::move(transform));
    return frame;
}

// The alpha that marks frame `frame` of sprite entry `entry`: alpha is used
// as stored, so a drawn colour tells which record was applied.
inline float Mark(int entry, int frame) { return static_cast<float>(1 + frame + 100 * entry); }

// A sprite entry showing `imageKey` with `records` frame records marked
// for entry number `entry`.
inline void AddSprite(Svga::MovieEntity& movie, const std::string& imageKey, int records, int entry) {
    auto sprite = std::make_shared<Svga::SpriteEntity>();
    sprite->ImageKey(imageKey);
    for (int i = 0; i < records; ++i) sprite->Frames().Add(Frame(Mark(entry, i), MakeTransform(1, 0, 0, 1, 0, 0)));
    movie.Sprites().Add(sprite);
}

}  // namespace playertest
