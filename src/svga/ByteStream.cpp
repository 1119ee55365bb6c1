#include "svga/ByteStream.h"

#include "platform/base/Errors.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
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

std::span<const uint8_t> MemoryByteStream::Unread() const {
    RequireOpen();
    if (position_ >= static_cast<int64_t>(bytes_.size())) return {};
    return bytes_.subspan(static_cast<size_t>(position_));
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
    zs.avail_out = static_cast<uInt>(std::min<size_t>(count, UINT_MAX));
    while (zs.avail_out > 0) {
        if (zs.avail_in == 0 && !sourceEnded_) {
            const size_t got = source_.Read(decoder_->input.data(), decoder_->input.size());
            sourceEnded_ = got == 0;
            zs.next_in = decoder_->input.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        // Even with the source at its end the decoder may still hold output
        // and the end of the final block: only a call that makes no progress
        // shows that the stream was cut short.
        const uInt roomBefore = zs.avail_out;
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
        if (sourceEnded_ && zs.avail_in == 0 && zs.avail_out == roomBefore) {
            throw InvalidDataError("The deflate stream ends before its final block.");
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

namespace Svga {
namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// Closes the source however the inflation ends.
struct SourceCloser {
    ByteStream& source;
    ~SourceCloser() {
        try {
            source.Close();
        } catch (...) {
            // Nothing more is read from it; a failure to close must not hide
            // the inflation's own result.
        }
    }
};

[[noreturn]] void TooLarge(uint64_t largest) {
    throw InvalidDataError("The animation's content inflates to more than the limit largestMovieBytes of " +
                           std::to_string(largest) + " bytes.");
}

// The first output buffer, as a multiple of the compressed size: pictures
// are stored compressed already and frame records shrink about threefold,
// so most files inflate at the first try.
constexpr uint64_t kFirstGuessRatio = 4;
constexpr uint64_t kSmallestGuess = 64 * 1024;

}  // namespace

std::vector<uint8_t> InflateWhole(ByteStream& source, uint64_t largest) {
    SourceCloser closer{source};
    // The compressed bytes in one piece: taken as they are from memory,
    // otherwise read whole. A valid stream whose content fits the limit is
    // hardly longer than the limit; what a source holds beyond that is never
    // needed, so reading stops there.
    std::vector<uint8_t> gathered;
    std::span<const uint8_t> input;
    bool cutShort = false;
    if (auto* memory = dynamic_cast<MemoryByteStream*>(&source)) {
        input = memory->Unread();
    } else {
        const uint64_t slack = largest / 64 + 1024;
        const uint64_t enough = largest > UINT64_MAX - slack ? UINT64_MAX : largest + slack;
        std::array<uint8_t, 64 * 1024> chunk;
        while (gathered.size() < enough) {
            const size_t got = source.Read(chunk.data(), chunk.size());
            if (got == 0) break;
            gathered.insert(gathered.end(), chunk.data(), chunk.data() + got);
        }
        cutShort = gathered.size() >= enough;
        input = gathered;
    }

    std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) throw std::bad_alloc();
    // The content's size is stored nowhere: guess, and on a guess too small
    // start again with twice the room, never more than the limit.
    uint64_t room = std::min(largest, std::max(kSmallestGuess, input.size() * kFirstGuessRatio));
    for (;;) {
        // Left uninitialised: the output is copied out at its exact size.
        std::unique_ptr<uint8_t[]> output(new uint8_t[room == 0 ? 1 : room]);
        size_t produced = 0;
        const libdeflate_result result = libdeflate_deflate_decompress(decompressor.get(), input.data(), input.size(),
                                                                       output.get(), room, &produced);
        if (result == LIBDEFLATE_SUCCESS) return std::vector<uint8_t>(output.get(), output.get() + produced);
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
            // A stream that had not ended within what was read runs past the limit.
            if (cutShort) TooLarge(largest);
            throw InvalidDataError("The data is no valid deflate stream, or it ends before its final block.");
        }
        if (room >= largest) TooLarge(largest);
        output.reset();
        room = std::min(largest, room * 2);
    }
}

}  // namespace Svga
