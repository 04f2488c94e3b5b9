// JPEG decoding to 24-bit colour at full size. POSIX: libjpeg (libjpeg-turbo). Win32: the
// Windows Imaging Component.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace platform {

// What the decoding attempted when it failed.
enum class JpegAttempt {
    Decode,         // POSIX: the decoder refused the data; systemText: what it found wrong
    DecodeAsRgb,    // POSIX: the picture is too large, or its colours do not come out as RGB
    TakeData,       // Win32: more bytes than the decoder takes
    RecogniseJpeg,  // Win32: the data is a picture of another format
    CheckSize,      // Win32: no pixels, or too many
    // Win32: the decoding steps of the Windows Imaging Component; code: the HRESULT.
    CreateImagingFactory,
    CreateStream,
    CreateDecoder,
    ReadContainerFormat,
    ReadFrame,
    ReadSize,
    CreateConverter,
    ConvertColours,
    CopyPixels,
};

class JpegError : public Failure {
  public:
    JpegError(JpegAttempt attempt, Facts facts);
    JpegAttempt Attempt() const { return attempt_; }

  private:
    JpegAttempt attempt_;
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
