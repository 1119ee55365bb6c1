/*
 * Implements a stream over bytes in memory and one that inflates raw deflate data pulled from
 * another stream. The inflating stream keeps its zlib state and unread input in a Decoder between
 * reads, so successive Read calls continue where the last one stopped. Both check that they are
 * open before any read or seek.
 */
#include "svga/ByteStream.h"

#include "platform/base/Errors.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace Svga {

void MemoryByteStream::RequireOpen() const {
    if (closed_) throw InvalidOperationError("The stream is closed.");
}

void MemoryByteStream::Seek(int64_t position) {
    RequireOpen();
    if (position < 0) throw InvalidArgumentError("position", "A stream position cannot be negative.");
    position_ = position;
}

size_t MemoryByteStream::Read(uint8_t* buffer, size_t count) {
    RequireOpen();
    // Must come before the subtraction, which would wrap around for a position past the end.
    if (position_ >= static_cast<int64_t>(bytes_.size())) return 0;
    const size_t left = bytes_.size() - static_cast<size_t>(position_);
    // With 10 bytes, position 8 and a count of 5, left is 2, so 2 bytes are copied and the
    // position becomes 10; the next read returns 0.
    const size_t taken = std::min(left, count);
    if (taken > 0) std::memcpy(buffer, bytes_.data() + position_, taken);
    position_ += static_cast<int64_t>(taken);
    return taken;
}

struct RawInflateStream::Decoder {
    z_stream zs{};
    bool open = false;
    std::array<uint8_t, 16 * 1024> input{};

    Decoder() {
        // Negative window bits: raw deflate data, no header or trailer expected.
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) throw InvalidOperationError("The deflate decoder could not start.");
        open = true;
    }
    ~Decoder() {
        if (open) inflateEnd(&zs);
    }
    // zlib's internal state points back to its z_stream, so a copied Decoder would not work.
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

RawInflateStream::RawInflateStream(ByteStream& source) : source_(source), decoder_(std::make_unique<Decoder>()) {}

RawInflateStream::~RawInflateStream() {
    try {
        Close();
    } catch (...) {
        // A source that fails to close has nothing more to give; a destructor
        // must not throw.
    }
}

void RawInflateStream::RequireOpen() const {
    if (closed_) throw InvalidOperationError("The stream is closed.");
}

void RawInflateStream::Seek(int64_t) {
    RequireOpen();
    throw InvalidOperationError("A deflate stream cannot seek.");
}

size_t RawInflateStream::Read(uint8_t* buffer, size_t count) {
    RequireOpen();
    if (finished_ || count == 0) return 0;
    z_stream& zs = decoder_->zs;
    zs.next_out = buffer;
    // zlib counts output in uInt, so a larger request is cut to UINT_MAX.
    zs.avail_out = static_cast<uInt>(std::min<size_t>(count, UINT_MAX));
    // Runs until the buffer is full or the final block ends. If the output fills the buffer
    // exactly at the end of the data, finished_ may still be false, and the next Read finds the
    // end and returns 0.
    while (zs.avail_out > 0) {
        // Input left from an earlier call is used up before the source is read again.
        if (zs.avail_in == 0) {
            const size_t got = source_.Read(decoder_->input.data(), decoder_->input.size());
            if (got == 0) throw InvalidDataError("The deflate stream ends before its final block.");
            zs.next_in = decoder_->input.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        const int result = inflate(&zs, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            finished_ = true;
            break;
        }
        if (result == Z_MEM_ERROR) throw std::bad_alloc();
        // Z_BUF_ERROR only says no progress was possible: more input is read above.
        if (result != Z_OK && result != Z_BUF_ERROR) {
            throw InvalidDataError(std::string("The data is no valid deflate stream: ") +
                                   (zs.msg ? zs.msg : "unreadable block"));
        }
    }
    return static_cast<size_t>(zs.next_out - buffer);
}

void RawInflateStream::Close() {
    if (closed_) return;
    // Set before the source is closed, so if that throws, the destructor's Close returns at once
    // rather than closing the source again.
    closed_ = true;
    decoder_.reset();
    source_.Close();
}

}  // namespace Svga
