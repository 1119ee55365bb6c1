/*
 * Tests the byte streams: one over memory that can seek, and one that inflates raw deflate data
 * from another stream. ReadAll drains either kind until a read returns 0. The inflating stream
 * closes its source when it is closed or destroyed, but not on reaching the end of the data.
 */
#include "MovieFiles.h"
#include "platform/base/Errors.h"
#include "svga/ByteStream.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<uint8_t> ReadAll(Svga::ByteStream& stream, size_t chunk) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(chunk);
    while (const size_t got = stream.Read(buffer.data(), buffer.size())) out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    return out;
}

std::vector<uint8_t> Noise(size_t size) {
    // The fixed seed repeats the same bytes on each run, and noise barely compresses, so the
    // deflated input stays large too.
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

}  // namespace

TEST(MemoryByteStreamTest, SeeksAnywhereFromTheStartAndRefusesEverythingOnceClosed) {
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 5};
    Svga::MemoryByteStream stream(bytes);
    EXPECT_TRUE(stream.CanSeek());
    stream.Seek(3);
    EXPECT_EQ(ReadAll(stream, 2), (std::vector<uint8_t>{4, 5}));
    // Seeking past the end is allowed and just leaves nothing to read; a negative position throws.
    stream.Seek(10);
    EXPECT_EQ(ReadAll(stream, 2), std::vector<uint8_t>{});
    EXPECT_THROW(stream.Seek(-1), InvalidArgumentError);

    stream.Close();
    // A second close must do nothing.
    stream.Close();
    uint8_t byte = 0;
    EXPECT_THROW(stream.Read(&byte, 1), InvalidOperationError);
    EXPECT_THROW(stream.Seek(0), InvalidOperationError);
}

// Content larger than the decoder's input and output chunks, read in pieces
// of several sizes, comes out whole; the trailer after the final block is
// never decoded, so garbage there does no harm.
TEST(RawInflateStreamTest, InflatesLargeContentInAnyPieceSize) {
    auto content = Noise(150 * 1024);
    // A long run of one byte does the opposite of noise: little input expands to much output.
    content.insert(content.end(), 100 * 1024, 'z');
    auto file = playertest::Deflate(content);
    file.insert(file.end(), {0xde, 0xad});
    for (const size_t piece : {size_t{1} << 20, size_t{4096}, size_t{7}}) {
        SCOPED_TRACE(piece);
        Svga::MemoryByteStream source(file);
        // Skips the two-byte zlib header, since the inflater expects raw deflate data.
        source.Seek(2);
        Svga::RawInflateStream inflater(source);
        EXPECT_FALSE(inflater.CanSeek());
        EXPECT_THROW(inflater.Seek(0), InvalidOperationError);
        EXPECT_EQ(ReadAll(inflater, piece), content);
        EXPECT_FALSE(source.IsClosed());
        inflater.Close();
        EXPECT_TRUE(source.IsClosed());
    }
}

TEST(RawInflateStreamTest, DestroyingItClosesTheSource) {
    const auto file = playertest::Deflate({1, 2, 3});
    Svga::MemoryByteStream source(file);
    { Svga::RawInflateStream inflater(source); }
    EXPECT_TRUE(source.IsClosed());
}
