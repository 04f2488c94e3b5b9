// JPEG decoding through libjpeg. libjpeg reports errors through a callback that must not
// return; it is C code, so the callback longjmps back instead of throwing through it. The
// function that calls setjmp holds no object with a destructor, so the jump skips nothing.
#include "platform/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <limits>

#include <jpeglib.h>

namespace platform {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;  // first member: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ExitOnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Wider than any real picture, small enough that the RGB buffer stays below 2 GiB.
constexpr std::uint64_t MaxRgbBytes = std::numeric_limits<std::int32_t>::max();

enum class Outcome { Ok, LibraryError, TooLarge };

// Decodes into image; no C++ object with a destructor lives in this frame across setjmp.
Outcome DecodeInto(const std::string& bytes, JpegImage& image, ErrorManager& errors) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ExitOnError;
    errors.base.output_message = IgnoreMessage;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return Outcome::LibraryError;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;  // grayscale and YCbCr both come out as RGB
    jpeg_calc_output_dimensions(&info);
    const std::uint64_t rgbBytes = std::uint64_t{info.output_width} * info.output_height * 3;
    if (info.output_components != 3 || rgbBytes > MaxRgbBytes) {
        jpeg_destroy_decompress(&info);
        return Outcome::TooLarge;
    }
    image.width = static_cast<std::int32_t>(info.output_width);
    image.height = static_cast<std::int32_t>(info.output_height);
    image.rgb.resize(static_cast<std::size_t>(rgbBytes));
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t{info.output_width} * 3;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.rgb.data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Outcome::Ok;
}

}  // namespace

JpegImage DecodeJpeg(const std::string& bytes) {
    JpegImage image;
    ErrorManager errors{};
    switch (DecodeInto(bytes, image, errors)) {
        case Outcome::Ok:
            return image;
        case Outcome::TooLarge:
            throw JpegError(JpegAttempt::DecodeAsRgb, {});
        default:
            throw JpegError(
                JpegAttempt::Decode,
                {.subject = {}, .details = {}, .code = 0, .systemText = errors.message});
    }
}

}  // namespace platform
