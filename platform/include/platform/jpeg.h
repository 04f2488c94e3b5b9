// JPEG decoding to 24-bit colour at full size. POSIX: libjpeg (libjpeg-turbo). Win32: the
// Windows Imaging Component.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class JpegError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct JpegImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width x height x 3 bytes, red, green, blue; top row first, no row padding. Grayscale
    // pictures come out as equal red, green and blue.
    std::vector<std::uint8_t> rgb;
};

// Throws JpegError for data that is not a decodable JPEG, and for pictures whose RGB buffer
// would exceed 2^31 - 1 bytes.
JpegImage DecodeJpeg(const std::string& bytes);

}  // namespace platform
