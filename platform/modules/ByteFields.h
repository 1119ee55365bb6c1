#pragma once

// Reading and writing the small fixed-layout files of the module runtime:
// little-endian integers and length-prefixed byte runs, read from untrusted
// bytes without ever reading past their end.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace modules::fields {

class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Take(size_t n, std::span<const uint8_t>& out) {
        if (bytes_.size() - at_ < n) return false;
        out = bytes_.subspan(at_, n);
        at_ += n;
        return true;
    }
    template <typename Unsigned>
    bool Uint(size_t width, Unsigned& out) {
        static_assert(sizeof(Unsigned) <= sizeof(uint64_t));
        std::span<const uint8_t> raw;
        if (width > sizeof(Unsigned) || !Take(width, raw)) return false;
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) value |= uint64_t{raw[i]} << (8 * i);
        out = static_cast<Unsigned>(value);
        return true;
    }
    size_t Position() const { return at_; }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

inline void PutUint(std::vector<uint8_t>& out, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace modules::fields
