#pragma once

// The byte streams an animation file is loaded from: what a stream offers,
// one over bytes in memory, and the raw-deflate decoder that reads a file's
// compressed body from another stream.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Svga {

// A readable stream of bytes with a position. Once closed it refuses every
// read and seek with InvalidOperationError.
class ByteStream {
public:
    ByteStream() = default;
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    virtual ~ByteStream() = default;

    virtual bool CanSeek() const = 0;
    // Moves to `position` bytes from the beginning; a position past the end
    // is allowed and reads nothing. A stream that cannot seek raises
    // InvalidOperationError, a negative position InvalidArgumentError.
    virtual void Seek(int64_t position) = 0;
    // Reads up to `count` bytes into `buffer` and returns how many it read;
    // 0 means the end of the stream (or a `count` of 0).
    virtual size_t Read(uint8_t* buffer, size_t count) = 0;
    // Releases what the stream holds. Closing a closed stream does nothing.
    virtual void Close() = 0;
    virtual bool IsClosed() const = 0;
};

// A seekable stream over bytes that someone else keeps alive for as long as
// the stream is read.
class MemoryByteStream final : public ByteStream {
public:
    explicit MemoryByteStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool CanSeek() const override { return !closed_; }
    void Seek(int64_t position) override;
    size_t Read(uint8_t* buffer, size_t count) override;
    void Close() override { closed_ = true; }
    bool IsClosed() const override { return closed_; }

    int64_t Position() const { return position_; }
    // The bytes from the position to the end, without copying them.
    std::span<const uint8_t> Unread() const;

private:
    void RequireOpen() const;
    std::span<const uint8_t> bytes_;
    int64_t position_ = 0;
    bool closed_ = false;
};

// Decompresses a raw deflate stream (no zlib or gzip wrapper) read from
// `source` at its current position, up to the stream's final block; whatever
// follows that block is never decoded (the source is read in chunks, so some
// of it may be taken). Closing it, or destroying it, closes the source too.
// Data that is no deflate stream, or that ends before the final block, raises
// InvalidDataError; a stream whose final block ends exactly where the source
// does is whole, whatever output the decoder still holds at that point.
class RawInflateStream final : public ByteStream {
public:
    explicit RawInflateStream(ByteStream& source);
    ~RawInflateStream() override;

    bool CanSeek() const override { return false; }
    void Seek(int64_t position) override;
    size_t Read(uint8_t* buffer, size_t count) override;
    void Close() override;
    bool IsClosed() const override { return closed_; }

private:
    struct Decoder;
    void RequireOpen() const;
    ByteStream& source_;
    std::unique_ptr<Decoder> decoder_;
    bool finished_ = false;
    bool sourceEnded_ = false;
    bool closed_ = false;
};

// The whole raw deflate stream that `source` holds from its position, up to
// the stream's final block, inflated in one go; what follows the final block
// is ignored. Content of more than `largest` bytes raises InvalidDataError
// naming the limit ResourceLimits::largestMovieBytes. Output memory stays
// within twice `largest` on the way: the buffer inflated into, at most the
// limit, and the exact-size copy returned from it. The source is closed
// when this returns or fails. Data that is no deflate stream, or that ends
// before the final block, raises InvalidDataError.
std::vector<uint8_t> InflateWhole(ByteStream& source, uint64_t largest);

}  // namespace Svga
