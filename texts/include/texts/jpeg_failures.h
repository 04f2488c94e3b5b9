// The sentences of a JPEG picture that cannot be decoded (platform/jpeg.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/jpeg.h"
#include "texts/say.h"

enum class JpegWords {
    Unreadable,        // %1 what the decoder found wrong
    NoJpeg,            // data of another picture format
    TooLarge,          // more data than the decoder takes
    TooLargeOrNotRgb,  // too large, or colours that do not come out as RGB
    InvalidSize,       // no pixels, or too many
    // A decoding step of the Windows Imaging Component failed: %1 its HRESULT (8 hex digits).
    ImagingFactoryFailed,
    StreamFailed,
    DecoderFailed,
    ContainerFormatFailed,
    FrameFailed,
    SizeFailed,
    ConverterFailed,
    ColourConversionFailed,
    PixelsFailed,
};
std::string_view Words(JpegWords id);

std::string Say(const platform::JpegError& error);
