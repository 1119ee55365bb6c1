// JPEG pictures: written here with the same library's encoder in each colour
// form a picture may use, then decoded through TextureBuffer.

#include "platform/engine/Graphics.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using engine::TextureBuffer;

namespace {

// Progressive is RGB input too, stored in several passes. The other forms differ in their number
// of channels.
enum class Form { Rgb, Progressive, Grey, Cmyk };

// These sizes keep Channel within a byte: its largest value is 20 + 4 * 15 + 6 * 7 + 25 * 3 = 197.
constexpr int kWidth = 16;
constexpr int kHeight = 8;

// The colour of a pixel of the test picture: smooth, so the lossy encoding
// keeps it close.
uint8_t Channel(int x, int y, int c) { return static_cast<uint8_t>(20 + 4 * x + 6 * y + 25 * c); }

std::vector<uint8_t> Encode(Form form) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard handler ends the process on a fatal encoder error, so no error path follows.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The library allocates the output and reports it through these two variables, which hold the
    // final values once compression is finished.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = form == Form::Grey ? 1 : form == Form::Cmyk ? 4 : 3;
    info.in_color_space = form == Form::Grey ? JCS_GRAYSCALE : form == Form::Cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on the input colour space, so it is set first; quality and progression
    // then adjust them and must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (form == Form::Progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(kWidth * info.input_components));
    // Writing a row advances next_scanline by one, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < info.input_components; ++c)
                row[static_cast<size_t>(x * info.input_components + c)] = Channel(x, y, c);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Destroying the compressor leaves the output buffer to the caller, so it is copied and then
    // freed with free.
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// The colour the decoder should give for a pixel of the test picture.
std::array<int, 3> Expected(Form form, int x, int y) {
    if (form == Form::Grey) return {Channel(x, y, 0), Channel(x, y, 0), Channel(x, y, 0)};
    // CMYK is taken as stored inverted, with 255 for no ink, so each colour is scaled by black. At
    // (0, 0) red is 20 * 95 / 255 = 7.
    if (form == Form::Cmyk) {
        const int black = Channel(x, y, 3);
        return {Channel(x, y, 0) * black / 255, Channel(x, y, 1) * black / 255, Channel(x, y, 2) * black / 255};
    }
    return {Channel(x, y, 0), Channel(x, y, 1), Channel(x, y, 2)};
}

}  // namespace

// Covers the forms in one loop: the header must give the size before decoding, and the decoded
// texture must match Expected.
TEST(JpegPicture, EachColourFormDecodesToItsSizeAndColours) {
    for (const Form form : {Form::Rgb, Form::Progressive, Form::Grey, Form::Cmyk}) {
        SCOPED_TRACE(static_cast<int>(form));
        const auto bytes = Encode(form);
        const auto size = TextureBuffer::ReadSize(bytes.data(), bytes.size());
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, kWidth);
        EXPECT_EQ(size->height, kHeight);
        TextureBuffer texture(1, 1);
        ASSERT_TRUE(texture.Decode(bytes));
        ASSERT_EQ(texture.Width(), kWidth);
        ASSERT_EQ(texture.Height(), kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const auto want = Expected(form, x, y);
                // Pixels lie row by row with four bytes each, so (2, 1) starts at (16 + 2) * 4 =
                // 72.
                const size_t at = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
                // The tolerance of 10 allows for lossy encoding and colour conversion. Alpha is
                // exact, because JPEG has none and the decoder fills in 255.
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(texture.Pixels()[at + static_cast<size_t>(c)], want[c], 10);
                EXPECT_EQ(texture.Pixels()[at + 3], 255);
            }
        }
    }
}

// The frame header's size is checked against the limits before any pixel is
// decoded; bytes that only start like a JPEG are no picture.
TEST(JpegPicture, AClaimPastTheLimitAndBrokenHeadersAreRefused) {
    const auto good = Encode(Form::Rgb);
    size_t frame = 0;  // the start-of-frame marker
    // Starts behind the two-byte start marker and looks for the baseline frame marker, which plain
    // RGB gets here; a progressive picture would use another one. A result of 0 means not found.
    for (size_t i = 2; i + 1 < good.size(); ++i) {
        if (good[i] == 0xff && good[i + 1] == 0xc0) {
            frame = i;
            break;
        }
    }
    ASSERT_NE(frame, 0u);
    auto claiming = [&](uint16_t width, uint16_t height) {
        auto bytes = good;
        // The marker, the segment length and the precision take five bytes, then height comes
        // before width, both with the high byte first.
        bytes[frame + 5] = static_cast<uint8_t>(height >> 8);
        bytes[frame + 6] = static_cast<uint8_t>(height);
        bytes[frame + 7] = static_cast<uint8_t>(width >> 8);
        bytes[frame + 8] = static_cast<uint8_t>(width);
        return bytes;
    };
    // 65000 x 65000 is 4225000000 pixels, too many for a signed 32-bit product. The good picture
    // has 128, so a limit of 127 refuses it by one.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int64_t largest;
    } cases[] = {
        {"more pixels than the limit", claiming(65000, 65000), TextureBuffer::kMaxDecodedPixels},
        {"more pixels than the caller's limit", good, kWidth * kHeight - 1},
        {"no width", claiming(0, kHeight), TextureBuffer::kMaxDecodedPixels},
        {"only the start marker", {0xff, 0xd8}, TextureBuffer::kMaxDecodedPixels},
        {"cut before the frame header", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(frame)},
         TextureBuffer::kMaxDecodedPixels},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(TextureBuffer::ReadSize(c.bytes.data(), c.bytes.size(), c.largest).has_value()) << c.what;
        TextureBuffer texture(2, 3);
        EXPECT_FALSE(texture.Decode(c.bytes, c.largest)) << c.what;
        EXPECT_EQ(texture.Width(), 2) << c.what;
        EXPECT_EQ(texture.Pixels().size(), 2u * 3u * 4u) << c.what;
    }
}
