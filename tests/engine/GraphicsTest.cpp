/*
 * Checks that encoded picture bytes turn into the right texture size and pixels, or are refused
 * with the texture left as it was. The picture tests start from one small PNG held in memory, or
 * from pictures encoded on the spot, and change one thing at a time, such as the claimed size, a
 * chunk length or a byte of compressed data. The result goes to Decode, to ReadSize, or to both
 * where the two must agree. Later tests cover sprite regions, material copies, rectangle layout
 * and buttons; those that create scene objects use the engine fixture, which resets the engine
 * around them.
 */
#include "EngineFixture.h"

#include "platform/base/Errors.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Ui.h"

#include <gmock/gmock.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

using namespace engine;
using ::testing::ElementsAre;

namespace {

// A 3 x 2 RGBA picture: red, green, blue above transparent white, (10, 20, 30, 40), black.
const std::vector<uint8_t> kPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9d, 0x74, 0x66, 0x1a, 0x00, 0x00, 0x00,
    0x1a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x0c, 0x19, 0xfe, 0x03, 0x49,
    0x20, 0xe6, 0x12, 0x91, 0xd3, 0x60, 0x00, 0xf2, 0x00, 0x95, 0xde, 0x0a, 0x5b, 0xe9, 0x1a, 0x54, 0xe8, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The texture starts at 100 x 100, so the 3 x 2 result shows that a successful decode replaces the
// size as well as the pixels. Row 0 is the top row of the picture.
TEST(TextureBuffer, DecodesAPictureIntoItsSizeAndPixels) {
    TextureBuffer texture(100, 100);
    ASSERT_TRUE(texture.Decode(kPng));
    EXPECT_EQ(texture.Width(), 3);
    EXPECT_EQ(texture.Height(), 2);
    EXPECT_EQ(texture.Pixels().size(), 3u * 2u * 4u);
    EXPECT_EQ(texture.PixelAt(0, 0), (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(texture.PixelAt(2, 0), (Rgba{0, 0, 1, 1}));
    EXPECT_EQ(texture.PixelAt(0, 1), (Rgba{1, 1, 1, 0}));
    // Pixel (1, 1) starts at byte (1 * 3 + 1) * 4 = 16. Its raw bytes are compared because they
    // show that colour is not scaled by the alpha of 40.
    EXPECT_EQ(std::vector<uint8_t>(texture.Pixels().begin() + 16, texture.Pixels().begin() + 20),
              (std::vector<uint8_t>{10, 20, 30, 40}));
    // Columns run from 0 to 2, so x = 3 is the first one outside.
    EXPECT_THROW(texture.PixelAt(3, 0), OutOfRangeError);
}

TEST(TextureBuffer, BytesThatAreNoPictureLeaveTheTextureAsItWas) {
    std::vector<uint8_t> corrupt = kPng;
    // The signature and header chunk take 33 bytes and the data chunk's length and type 8 more, so
    // compressed data starts at 41 and byte 45 is its fifth. Chunk lengths stay intact, so only
    // the contents are bad.
    corrupt[45] ^= 0xff;  // inside the compressed pixel data
    const std::string text = "this is not a picture";
    // A portable-pixmap header the decoder once read past its buffer on: no
    // format pictures ship in, so it is no picture at all.
    const std::string pixmap("P666\v666\n666\n66#6666#\x00" "66\xdfh", 26);
    // The third case stops at byte 30, inside the header chunk that ends at 33. The pixmap string
    // was built with an explicit length of 26 because it holds a zero byte, at which a plain C
    // string would end.
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        std::vector<uint8_t>(text.begin(), text.end()),
        std::vector<uint8_t>(kPng.begin(), kPng.begin() + 30),
        corrupt,
        std::vector<uint8_t>(pixmap.begin(), pixmap.end()),
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        TextureBuffer texture(100, 100);
        // A good decode into a temporary comes right before each bad one, so a success carried
        // over from one call to the next would show up here.
        ASSERT_TRUE(TextureBuffer(1, 1).Decode(kPng));
        EXPECT_FALSE(texture.Decode(cases[i])) << "case " << i;
        EXPECT_EQ(texture.Width(), 100) << "case " << i;
        EXPECT_EQ(texture.Height(), 100) << "case " << i;
        // A new texture is filled with zero bytes, four to a pixel, and a refused decode must not
        // have written to them.
        EXPECT_EQ(texture.Pixels(), std::vector<uint8_t>(100 * 100 * 4, 0)) << "case " << i;
    }
    // A null pointer is refused by the return value even with a length of 10, while a negative
    // size is a caller's mistake and throws.
    EXPECT_FALSE(TextureBuffer(1, 1).Decode(nullptr, 10));
    EXPECT_THROW(TextureBuffer(-1, 1), InvalidArgumentError);
}

// A red 2 x 2 picture in `format`, as the decoder's own writer makes it.
std::vector<uint8_t> writtenPicture(const std::string& format) {
    // Four opaque red pixels of four bytes each. The HDR writer takes floats instead, so the same
    // picture is repeated below with three channels from 0 to 1.
    const uint8_t rgba[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const float rgb[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    std::vector<uint8_t> out;
    // The writers hand over their output in pieces, possibly many per picture, so each piece goes
    // at the end of the vector passed as context. The lambda captures nothing, which lets it
    // convert to the plain function pointer they expect.
    const auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    // Stays 0 for a format name that matches no branch, so a misspelt name is reported like a
    // failed write. The failure is not fatal here; the caller stops on the empty result.
    int written = 0;
    // The last argument is the row stride in bytes: 2 pixels * 4 channels = 8.
    if (format == "png") written = stbi_write_png_to_func(append, &out, 2, 2, 4, rgba, 8);
    if (format == "jpeg") written = stbi_write_jpg_to_func(append, &out, 2, 2, 4, rgba, 90);
    if (format == "bmp") written = stbi_write_bmp_to_func(append, &out, 2, 2, 4, rgba);
    if (format == "tga") written = stbi_write_tga_to_func(append, &out, 2, 2, 4, rgba);
    if (format == "hdr") written = stbi_write_hdr_to_func(append, &out, 2, 2, 3, rgb);
    if (!written) ADD_FAILURE() << "could not write a " << format << " picture";
    return out;
}

// Pictures ship as PNG or JPEG; a well-formed picture of any other format is
// refused as bytes that are no picture are, header and all.
TEST(TextureBuffer, OnlyPngAndJpegPicturesDecode) {
    const struct {
        const char* format;
        bool decodes;
    } cases[] = {{"png", true}, {"jpeg", true}, {"bmp", false}, {"tga", false}, {"hdr", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::vector<uint8_t> bytes = writtenPicture(c.format);
        ASSERT_FALSE(bytes.empty());
        // The 5 x 7 start differs from the 2 x 2 picture in both directions, so the size alone
        // tells a decode from a refusal.
        TextureBuffer texture(5, 7);
        EXPECT_EQ(texture.Decode(bytes), c.decodes);
        // ReadSize must give the same verdict as Decode, or a caller that checks the header first
        // would accept a picture that then fails.
        EXPECT_EQ(TextureBuffer::ReadSize(bytes.data(), bytes.size()).has_value(), c.decodes);
        EXPECT_EQ(texture.Width(), c.decodes ? 2 : 5);
        EXPECT_EQ(texture.Height(), c.decodes ? 2 : 7);
        EXPECT_EQ(texture.Pixels().size(), static_cast<size_t>(texture.Width() * texture.Height() * 4));
        if (c.decodes) {
            // JPEG is lossy, so red is tested against bounds and not for exactly 1 and 0.
            EXPECT_GT(texture.PixelAt(1, 1).r, 0.9f);
            EXPECT_LT(texture.PixelAt(1, 1).g, 0.1f);
        }
    }
}

// PNG lets the compressed stream be split over several data chunks, including empty ones, so a
// first chunk without bytes must not be taken for the end of the data.
TEST(TextureBuffer, AnEmptyFirstDataChunkDecodesLikeNone) {
    std::vector<uint8_t> png = kPng;
    const size_t afterHeader = 8 + 25;  // signature, then the header chunk
    // A whole chunk of 12 bytes: a length of zero, the type, no data, then the checksum, which
    // covers the type alone.
    const std::vector<uint8_t> emptyData = {0x00, 0x00, 0x00, 0x00, 'I', 'D', 'A', 'T', 0x35, 0xaf, 0x06, 0x1e};
    png.insert(png.begin() + afterHeader, emptyData.begin(), emptyData.end());
    TextureBuffer texture(1, 1), plain(1, 1);
    ASSERT_TRUE(texture.Decode(png));
    ASSERT_TRUE(plain.Decode(kPng));
    EXPECT_EQ(texture.Pixels(), plain.Pixels());
}

// A PNG header claiming another size; the pixel data stays that of kPng.
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = kPng;
    for (int i = 0; i < 4; ++i) {
        // PNG stores numbers with the highest byte first, width at bytes 16 to 19 and height at 20
        // to 23. A width of 8193 (0x2001) becomes 00 00 20 01. The header's checksum is not
        // recomputed, so these pictures serve for tests of the claimed size, which is read despite
        // the stale checksum.
        png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    return png;
}

TEST(TextureBuffer, PicturesClaimingTooManyPixelsAreRefusedBeforeDecoding) {
    // 28 bytes of an uncompressed grey picture whose header claims 18442 x 21060.
    const std::vector<uint8_t> greyHeader = {0x89, 0x00, 0x03, 0x0d, 0x0a, 0x48, 0x0a, 0x00, 0x00, 0x00,
                                             0x83, 0x0d, 0x0a, 0x48, 0x44, 0x52, 0x08, 0x32, 0x06, 0x1a,
                                             0x0a, 0x08, 0x06, 0x1a, 0x41, 0x89, 0x01, 0x82};
    // 8193 x 4096 is 33558528 pixels, one column of 4096 over the limit, and the swapped case is
    // one row over. 16777216 x 1 is below the pixel limit but must be refused too.
    const std::vector<std::vector<uint8_t>> cases = {greyHeader, pngClaiming(8193, 4096), pngClaiming(4096, 8193),
                                                     pngClaiming(1u << 24, 1)};
    // Ties the sizes above to the limit of 33554432 pixels: if it changes, the build stops here
    // instead of the cases quietly no longer sitting at its edge.
    static_assert(TextureBuffer::kMaxDecodedPixels == 8192 * 4096);
    for (size_t i = 0; i < cases.size(); ++i) {
        TextureBuffer texture(2, 2);
        EXPECT_FALSE(texture.Decode(cases[i])) << "case " << i;
        EXPECT_EQ(texture.Width(), 2) << "case " << i;
        EXPECT_EQ(texture.Pixels().size(), 2u * 2u * 4u) << "case " << i;
    }
}

// The decoder would grow its buffer to a data chunk's declared length before
// finding the bytes missing: a chunk that runs past the end is refused first.
TEST(TextureBuffer, APngWhoseChunkRunsPastTheEndIsRefusedBeforeDecoding) {
    constexpr size_t kDataChunk = 33;  // after the signature and the header chunk
    // Confirms the offset before the cases rely on it: a chunk's type follows its four length
    // bytes.
    ASSERT_EQ(std::string(kPng.begin() + kDataChunk + 4, kPng.begin() + kDataChunk + 8), "IDAT");
    // Rewrites only the length field, highest byte first, and leaves the bytes that follow alone.
    auto claimingLength = [](uint32_t length) {
        std::vector<uint8_t> png = kPng;
        for (int i = 0; i < 4; ++i) png[kDataChunk + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
        return png;
    };
    // The true length, 26 bytes. With a claim of 26 + 12 = 38 the chunk would end exactly at the
    // end of the file, so 39 is the smallest claim that runs past it.
    const uint32_t dataLength = 0x1a;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a data chunk claiming 2 GiB", claimingLength(0x7fffffff)},
        // The end chunk's 12 bytes follow the data chunk.
        {"a data chunk running one byte past the end", claimingLength(dataLength + 12 + 1)},
        {"cut inside the data chunk", {kPng.begin(), kPng.begin() + kDataChunk + 20}},
        {"cut before the end chunk", {kPng.begin(), kPng.end() - 12}},
    };
    for (const auto& c : cases) {
        // The header itself is intact in these cases, so ReadSize has to look at the chunks after
        // it to refuse them.
        EXPECT_FALSE(TextureBuffer::ReadSize(c.bytes.data(), c.bytes.size()).has_value()) << c.what;
        TextureBuffer texture(2, 2);
        EXPECT_FALSE(texture.Decode(c.bytes)) << c.what;
        EXPECT_EQ(texture.Width(), 2) << c.what;
    }
    // The data chunk's own length, and bytes after the end chunk, decode.
    EXPECT_TRUE(TextureBuffer(1, 1).Decode(claimingLength(dataLength)));
    std::vector<uint8_t> trailing = kPng;
    trailing.insert(trailing.end(), {1, 2, 3});
    EXPECT_TRUE(TextureBuffer(1, 1).Decode(trailing));
}

// The size a header claims is what Decode would give, read without decoding;
// a lower limit than the decoder's own refuses more.
TEST(TextureBuffer, TheClaimedSizeIsReadFromTheHeaderWithinALimit) {
    // The limit is inclusive: 3 x 2 = 6 pixels pass with a limit of 6 and fail with 5. Passing
    // four times the decoder's limit does not raise it, so 8193 x 4096 is still refused. A width
    // of zero counts as no size.
    const struct {
        std::vector<uint8_t> bytes;
        int64_t largest;
        std::optional<std::pair<int, int>> size;
    } cases[] = {
        {kPng, TextureBuffer::kMaxDecodedPixels, std::pair{3, 2}},
        {kPng, 6, std::pair{3, 2}},
        {kPng, 5, std::nullopt},
        {pngClaiming(8192, 4096), TextureBuffer::kMaxDecodedPixels, std::pair{8192, 4096}},
        {pngClaiming(8192, 4096), TextureBuffer::kMaxDecodedPixels * 4, std::pair{8192, 4096}},
        {pngClaiming(8193, 4096), TextureBuffer::kMaxDecodedPixels * 4, std::nullopt},
        {pngClaiming(0, 5), TextureBuffer::kMaxDecodedPixels, std::nullopt},
        {{'n', 'o', 'p', 'e'}, TextureBuffer::kMaxDecodedPixels, std::nullopt},
        {{}, TextureBuffer::kMaxDecodedPixels, std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        const auto size = TextureBuffer::ReadSize(c.bytes.data(), c.bytes.size(), c.largest);
        ASSERT_EQ(size.has_value(), c.size.has_value());
        // Both sides are known to agree on having a size, so the expected one may be read here.
        if (size) {
            EXPECT_EQ(std::pair(size->width, size->height), *c.size);
        }
    }
    TextureBuffer texture(1, 1);
    // The same texture is refused at 5 and decoded at 6, so Decode applies the limit as ReadSize
    // does and a refusal does not spoil the next attempt.
    EXPECT_FALSE(texture.Decode(kPng, 5));
    EXPECT_EQ(texture.Width(), 1);
    EXPECT_TRUE(texture.Decode(kPng, 6));
    EXPECT_EQ(texture.Width(), 3);
}

TEST(SpriteRegion, CoversARectangleOfItsTextureWithPivotAndScale) {
    auto texture = std::make_shared<TextureBuffer>(64, 32);
    auto sprite = SpriteRegion::Create(texture, {0, 0, 64, 32}, {0.5f, 0.5f});
    EXPECT_EQ(sprite->Texture(), texture);
    EXPECT_EQ(sprite->Area(), (PixelRect{0, 0, 64, 32}));
    EXPECT_EQ(sprite->Pivot(), (Vec2{0.5f, 0.5f}));
    // The scale was not passed, so this is the default.
    EXPECT_EQ(sprite->PixelsPerWorldUnit(), 100.0f);
    EXPECT_THROW(SpriteRegion::Create(nullptr, {0, 0, 1, 1}, {}), NullArgumentError);
    // Starting at x = 1, a width of 64 ends at 65, one past the texture's 64 columns. A scale of
    // zero is refused as well.
    EXPECT_THROW(SpriteRegion::Create(texture, {1, 0, 64, 32}, {}), InvalidArgumentError);
    EXPECT_THROW(SpriteRegion::Create(texture, {0, 0, 64, 32}, {}, 0.0f), InvalidArgumentError);
}

TEST(SurfaceMaterial, CopiesKeepTheirOwnProperties) {
    SurfaceMaterial original("sprite");
    Matrix4 m = Matrix4::Identity();
    m.At(0, 3) = 7;
    original.PutMatrix("_Matrix32", m);
    SurfaceMaterial copy = original;
    // The local matrix is changed after it was stored. The original must still hold 7, so neither
    // this change nor the copy's later values may reach it.
    m.At(0, 3) = 9;
    copy.PutMatrix("_Matrix32", m);
    copy.PutColour("_Tint", {1, 0, 0, 1});
    EXPECT_EQ(original.FindMatrix("_Matrix32")->At(0, 3), 7);
    EXPECT_EQ(copy.FindMatrix("_Matrix32")->At(0, 3), 9);
    EXPECT_EQ(copy.ShaderName(), "sprite");
    EXPECT_FALSE(original.FindColour("_Tint"));
    // A property that was never set is found as empty instead of throwing.
    EXPECT_FALSE(original.FindMatrix("_Other"));
}

class UiTest : public EngineTest {};

TEST_F(UiTest, AnImageBringsARectangleLayoutThatPlacesItInItsParent) {
    SceneObject* panel = Scene::CreateObject("Panel");
    auto* panelLayout = panel->AttachComponent<RectLayout>();
    // Around a centred pivot the panel spans -100 to 100 across and -50 to 50 up; the positions
    // expected below are measured from that centre.
    panelLayout->SetSize({200, 100});  // pivot at the centre
    SceneObject* child = Scene::CreateObject("Child", panel);
    child->AttachComponent<UiImage>();
    auto* layout = child->FindComponent<RectLayout>();
    ASSERT_NE(layout, nullptr);
    // Only the image was attached by hand; the layout came with it, which makes two.
    EXPECT_EQ(child->Components().size(), 2u);

    // Equal low and high anchors pin the child to one point, here the parent's top-left corner, as
    // y grows upwards. The pivot picks the child's own top-left corner to be placed there.
    layout->SetAnchorLow({0, 1});
    layout->SetAnchorHigh({0, 1});
    layout->SetPivot({0, 1});
    layout->SetOffsetFromAnchors({0, 0});
    layout->SetSizeOffset({30, 20});
    EXPECT_EQ(child->PositionInParent(), (Vec3{-100, 50, 0}));  // the panel's top-left corner
    EXPECT_EQ(layout->Size(), (Vec2{30, 20}));
    // The offset is added to the anchor point: -100 + 5 = -95 and 50 - 5 = 45.
    layout->SetOffsetFromAnchors({5, -5});
    EXPECT_EQ(child->PositionInParent(), (Vec3{-95, 45, 0}));

    layout->SetAnchorHigh({1, 1});  // stretched across the width
    // The size is the span between the anchors plus the size offset: 200 + 30 = 230 across, and 0
    // + 20 = 20 up, where the anchors still coincide.
    EXPECT_EQ(layout->Size(), (Vec2{230, 20}));
    // SetSize works the other way and stores the offset that gives the wanted size: 200 - 200 = 0
    // across.
    layout->SetSize({200, 20});
    EXPECT_EQ(layout->SizeOffset(), (Vec2{0, 20}));
}

TEST_F(UiTest, AButtonPressCallsItsHandlersWhileItIsLive) {
    std::vector<int> calls;
    SceneObject* object = Scene::CreateObject("Next");
    auto* button = object->AttachComponent<UiButton>();
    button->AddClickHandler([&] { calls.push_back(1); });
    button->AddClickHandler([&] { calls.push_back(2); });
    button->Press();
    button->SetEnabled(false);
    button->Press();
    // Enabled again, so that the last press is ignored for the inactive object alone.
    button->SetEnabled(true);
    object->SetActiveFlag(false);
    button->Press();
    EXPECT_THAT(calls, ElementsAre(1, 2));
}

}  // namespace
