#include "platform/engine/JpegDecode.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace engine::jpeg {
namespace {

// The library reports a fatal error by calling error_exit, which must not
// return: it jumps back to the call that set the decoder up. Its messages
// would go to the standard error stream; a damaged picture is only refused.
struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void Fail(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1); }
void Quiet(j_common_ptr) {}

// CMYK as stored, the way pictures with an Adobe marker store it: each
// colour is the ink's value scaled by the black one.
uint8_t Scaled(uint8_t value, uint8_t black) { return static_cast<uint8_t>((value * black + 127) / 255); }

// Reads the headers and, when `pixels` is given (of the expected size), the
// whole picture. No object with a destructor may live in this frame, since a
// fatal error jumps into it.
bool Read(const uint8_t* bytes, size_t size, Size* size_out, const Size* expected, std::vector<uint8_t>* pixels) {
    jpeg_decompress_struct info;
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = Fail;
    errors.manager.output_message = Quiet;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const Size header{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    if (size_out != nullptr) *size_out = header;
    if (pixels == nullptr) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    if (header.width != expected->width || header.height != expected->height) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t rowBytes = static_cast<size_t>(header.width) * 4;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels->data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) {
            for (size_t x = 0; x < rowBytes; x += 4) {
                const uint8_t black = row[x + 3];
                row[x] = Scaled(row[x], black);
                row[x + 1] = Scaled(row[x + 1], black);
                row[x + 2] = Scaled(row[x + 2], black);
                row[x + 3] = 255;
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool IsJpeg(const uint8_t* bytes, size_t size) { return size >= 2 && bytes[0] == 0xff && bytes[1] == 0xd8; }

std::optional<Size> HeaderSize(const uint8_t* bytes, size_t size) {
    Size header;
    if (!Read(bytes, size, &header, nullptr, nullptr)) return std::nullopt;
    return header;
}

bool DecodeRgba(const uint8_t* bytes, size_t size, Size expected, std::vector<uint8_t>& pixels) {
    pixels.resize(static_cast<size_t>(expected.width) * static_cast<size_t>(expected.height) * 4);
    return Read(bytes, size, nullptr, &expected, &pixels);
}

}  // namespace engine::jpeg
