// Writes the sample's banner animation at build time: three small pictures
// drawn here, and a movie of a sun rising, a cloud drifting and a bird
// wheeling, written with the system's own message classes and wrapped the
// way the player reads a file (a zlib stream).
//
//   make-banner-movie OUTPUT

#include <zlib.h>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "svga/Svga.h"

namespace {

constexpr float kStageWidth = 240.0f;
constexpr float kStageHeight = 120.0f;
constexpr int32_t kFrames = 12;

std::vector<uint8_t> ZlibStream(const std::vector<uint8_t>& content) {
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, content.data(), static_cast<uLong>(content.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("the zlib stream cannot be written");
    out.resize(size);
    return out;
}

struct Pixel {
    uint8_t r, g, b, a;
};

// An RGBA picture as PNG: every pixel from `paint`, which sees x and y in 0..1.
std::vector<uint8_t> PaintPng(int width, int height, const std::function<Pixel(float x, float y)>& paint) {
    std::vector<uint8_t> scanlines;
    for (int y = 0; y < height; ++y) {
        scanlines.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            const Pixel p = paint((x + 0.5f) / static_cast<float>(width), (y + 0.5f) / static_cast<float>(height));
            scanlines.insert(scanlines.end(), {p.r, p.g, p.b, p.a});
        }
    }
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto bigEndian = [&png](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(value >> shift));
    };
    const auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        bigEndian(static_cast<uint32_t>(data.size()));
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        bigEndian(static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
    };
    std::vector<uint8_t> header;
    for (uint32_t side : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(side >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits a channel, RGBA, no interlace
    chunk("IHDR", header);
    chunk("IDAT", ZlibStream(scanlines));
    chunk("IEND", {});
    return png;
}

Pixel Clear() { return {0, 0, 0, 0}; }

std::vector<uint8_t> Sun() {
    return PaintPng(24, 24, [](float x, float y) {
        const float r = std::hypot(x - 0.5f, y - 0.5f);
        return r < 0.45f ? Pixel{255, static_cast<uint8_t>(230 - 200 * r), 40, 255} : Clear();
    });
}

std::vector<uint8_t> Cloud() {
    return PaintPng(40, 20, [](float x, float y) {
        const float dx = (x - 0.5f) / 0.5f;
        const float dy = (y - 0.6f) / 0.4f;
        return dx * dx + dy * dy < 1.0f ? Pixel{245, 248, 255, 230} : Clear();
    });
}

std::vector<uint8_t> Bird() {
    return PaintPng(16, 10, [](float x, float y) {
        // Two wings meeting at the bottom middle.
        const float wing = 0.9f - 1.6f * std::fabs(x - 0.5f);
        return std::fabs(y - wing) < 0.18f ? Pixel{40, 40, 60, 255} : Clear();
    });
}

std::shared_ptr<Svga::Transform> Placed(float angleDegrees, float tx, float ty) {
    const float angle = angleDegrees * std::numbers::pi_v<float> / 180.0f;
    auto t = std::make_shared<Svga::Transform>();
    t->A(std::cos(angle));
    t->B(std::sin(angle));
    t->C(-std::sin(angle));
    t->D(std::cos(angle));
    t->Tx(tx);
    t->Ty(ty);
    return t;
}

void AddSprite(Svga::MovieEntity& movie, const std::string& key,
               const std::function<std::shared_ptr<Svga::FrameEntity>(int32_t frame)>& frameOf) {
    auto sprite = std::make_shared<Svga::SpriteEntity>();
    sprite->ImageKey(key);
    for (int32_t i = 0; i < kFrames; ++i) sprite->Frames().Add(frameOf(i));
    movie.Sprites().Add(sprite);
}

std::shared_ptr<Svga::FrameEntity> Frame(float alpha, std::shared_ptr<Svga::Transform> transform) {
    auto frame = std::make_shared<Svga::FrameEntity>();
    frame->Alpha(alpha);
    frame->Transform(std::move(transform));
    return frame;
}

Svga::MovieEntity BannerMovie() {
    Svga::MovieEntity movie;
    movie.Version("2.0");
    auto params = std::make_shared<Svga::MovieParams>();
    params->ViewBoxWidth(kStageWidth);
    params->ViewBoxHeight(kStageHeight);
    params->Fps(25);
    params->Frames(kFrames);
    movie.Params(params);
    for (const auto& [key, picture] : {std::pair{"sun", Sun()}, {"cloud", Cloud()}, {"bird", Bird()}})
        movie.Images().Set(key, std::make_shared<const std::vector<uint8_t>>(picture));

    // The sun brightens as it rises, so its opacity alone tells which frame
    // is on screen.
    AddSprite(movie, "sun", [](int32_t i) {
        return Frame(0.45f + 0.05f * static_cast<float>(i), Placed(0.0f, 20.0f, 80.0f - 4.0f * static_cast<float>(i)));
    });
    AddSprite(movie, "cloud", [](int32_t i) { return Frame(1.0f, Placed(0.0f, 100.0f + 8.0f * static_cast<float>(i), 20.0f)); });
    AddSprite(movie, "bird", [](int32_t i) {
        return Frame(1.0f, Placed(15.0f * static_cast<float>(i), 150.0f + 5.0f * static_cast<float>(i), 50.0f));
    });
    return movie;
}

std::vector<uint8_t> Serialize(const Svga::MovieEntity& movie) {
    std::string bytes;
    {
        google::protobuf::io::StringOutputStream stream(&bytes);
        google::protobuf::io::CodedOutputStream output(&stream);
        movie.WriteTo(output);
    }
    return {bytes.begin(), bytes.end()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<uint8_t> file = ZlibStream(Serialize(BannerMovie()));
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
