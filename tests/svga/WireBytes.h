/*
 * Converts between bytes and hex text so that wire data can be compared as readable strings.
 * Canonical passes hex through FromHex and ToHex, which gives it the same spelling as hex made
 * from the output of Write. Repeat, Join and Nest assemble larger inputs, and the helpers share no
 * state.
 */
#pragma once

// Byte helpers for the SVGA tests: hex text in and out, and a message's
// written bytes.

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace svgatest {

inline std::vector<uint8_t> FromHex(std::string_view hex) {
    std::vector<uint8_t> bytes;
    // Holds the first digit of a pair, or -1 between pairs. Other characters are skipped, so
    // spacing is free.
    int high = -1;
    for (const char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

inline std::string ToHex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

inline std::string Canonical(std::string_view hex) { return ToHex(FromHex(hex)); }

template <class M>
std::vector<uint8_t> Write(const M& message) {
    std::string buffer;
    {
        // The inner scope destroys the coded stream first, which flushes it and trims the string;
        // reading the buffer earlier could give wrong bytes.
        google::protobuf::io::StringOutputStream stream(&buffer);
        google::protobuf::io::CodedOutputStream output(&stream);
        message.WriteTo(output);
    }
    return {buffer.begin(), buffer.end()};
}

inline std::vector<uint8_t> Repeat(std::string_view hex, int times) {
    const auto once = FromHex(hex);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), once.begin(), once.end());
    return bytes;
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A length-delimited field: the tag byte, the body's length, the body.
inline std::vector<uint8_t> Nest(uint8_t tag, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> bytes{tag};
    // Writes the length as a varint, low seven bits first: 300 becomes ac 02. An empty body still
    // gets a 00.
    for (uint32_t n = static_cast<uint32_t>(body.size()); ; n >>= 7) {
        if (n < 0x80) {
            bytes.push_back(static_cast<uint8_t>(n));
            break;
        }
        bytes.push_back(static_cast<uint8_t>(n | 0x80));
    }
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

}  // namespace svgatest
