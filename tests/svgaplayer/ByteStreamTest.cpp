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

// A long run ends the content, its last match running a little past a
// 64 KiB boundary of the output: a read that fills its buffer there has
// taken all the input while the decoder still holds the rest of the match.
// Without the trailer the source then has nothing more to give, and the
// stream is still whole.
TEST(RawInflateStreamTest, AStreamEndingWithTheSourceIsWholeWithoutItsTrailer) {
    for (const size_t past : {size_t{1}, size_t{10}, size_t{200}}) {
        SCOPED_TRACE(past);
        const std::vector<uint8_t> content((size_t{8} << 20) + past, 0);
        auto file = playertest::Deflate(content);
        file.resize(file.size() - 4);
        Svga::MemoryByteStream source(file);
        source.Seek(2);
        Svga::RawInflateStream inflater(source);
        EXPECT_EQ(ReadAll(inflater, 64 * 1024), content);
    }
}

TEST(RawInflateStreamTest, AStreamCutBeforeItsFinalBlockEndsEarly) {
    const auto content = Noise(100 * 1024);
    const auto file = playertest::Deflate(content);
    for (const size_t kept : {size_t{3}, file.size() / 2, file.size() - 5}) {
        SCOPED_TRACE(kept);
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(kept));
        Svga::MemoryByteStream source(cut);
        source.Seek(2);
        Svga::RawInflateStream inflater(source);
        try {
            ReadAll(inflater, 64 * 1024);
            ADD_FAILURE() << "a cut stream read to its end";
        } catch (const InvalidDataError& error) {
            EXPECT_STREQ(error.what(), "The deflate stream ends before its final block.");
        }
    }
}

TEST(RawInflateStreamTest, DestroyingItClosesTheSource) {
    const auto file = playertest::Deflate({1, 2, 3});
    Svga::MemoryByteStream source(file);
    { Svga::RawInflateStream inflater(source); }
    EXPECT_TRUE(source.IsClosed());
}

namespace {

// The body of a zlib stream: raw deflate data, then `tail` for the trailer.
std::vector<uint8_t> Body(const std::vector<uint8_t>& content, const std::vector<uint8_t>& tail) {
    const auto file = playertest::Deflate(content);
    std::vector<uint8_t> body(file.begin() + 2, file.end() - 4);
    body.insert(body.end(), tail.begin(), tail.end());
    return body;
}

std::vector<uint8_t> InflateFrom(bool fromMemory, const std::vector<uint8_t>& body, uint64_t largest, bool& closed) {
    Svga::MemoryByteStream memory(body);
    playertest::TrickleStream trickle(body, 777);
    Svga::ByteStream& source = fromMemory ? static_cast<Svga::ByteStream&>(memory) : trickle;
    try {
        auto out = Svga::InflateWhole(source, largest);
        closed = source.IsClosed();
        return out;
    } catch (...) {
        closed = source.IsClosed();
        throw;
    }
}

}  // namespace

// Whatever follows the final block, or nothing, the content comes out whole,
// also when it inflates far past the first guess at its size.
TEST(InflateWholeTest, InflatesTheWholeStreamWhateverFollowsItsFinalBlock) {
    auto mixed = Noise(300 * 1024);
    mixed.insert(mixed.end(), 5 << 20, 'z');
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> contents{
        {"empty", {}}, {"noise", Noise(200 * 1024)}, {"mostly one letter", mixed}};
    const std::vector<std::vector<uint8_t>> tails{{}, {1, 2, 3, 4}, std::vector<uint8_t>(100000, 0xff)};
    for (const bool fromMemory : {true, false}) {
        for (const auto& [name, content] : contents) {
            for (const auto& tail : tails) {
                SCOPED_TRACE(std::string(name) + (fromMemory ? " from memory" : " from a stream") + ", tail " +
                             std::to_string(tail.size()));
                bool closed = false;
                EXPECT_EQ(InflateFrom(fromMemory, Body(content, tail), 64 << 20, closed), content);
                EXPECT_TRUE(closed);
            }
        }
    }
}

TEST(InflateWholeTest, ContentPastTheLimitOrCutShortIsInvalidData) {
    const auto content = Noise(50 * 1024);
    const auto body = Body(content, {});
    const std::vector<uint8_t> cut(body.begin(), body.begin() + static_cast<long>(body.size() / 2));
    const struct {
        const char* name;
        const std::vector<uint8_t>& body;
        uint64_t largest;
        const char* error;  // none: the content comes out whole
    } cases[] = {
        {"exactly the limit", body, content.size(), nullptr},
        {"one byte past the limit", body, content.size() - 1,
         "The animation's content inflates to more than the limit largestMovieBytes of 51199 bytes."},
        {"cut short", cut, 1 << 20, "The data is no valid deflate stream, or it ends before its final block."},
    };
    for (const bool fromMemory : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromMemory ? " from memory" : " from a stream"));
            bool closed = false;
            try {
                EXPECT_EQ(InflateFrom(fromMemory, c.body, c.largest, closed), content);
                EXPECT_EQ(c.error, nullptr);
            } catch (const InvalidDataError& error) {
                ASSERT_NE(c.error, nullptr) << error.what();
                EXPECT_STREQ(error.what(), c.error);
            }
            EXPECT_TRUE(closed);
        }
    }
}
