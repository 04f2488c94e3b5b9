/*
 * Turns a platform JPEG decoding failure into one German sentence. Say reads the error's attempt:
 * the early decode and check steps map to fixed texts, and Decode adds the system's own wording.
 * Every other step goes through StepWords to a per-step template, whose slot HresultDigits fills
 * with the HRESULT as eight hex digits. Words holds the templates, and an id outside the enum
 * yields an empty view.
 */
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "texts/jpeg_failures.h"
#include "texts/say.h"

std::string_view Words(JpegWords id) {
    switch (id) {
        case JpegWords::Unreadable:
            return "JPEG-Bild kann nicht gelesen werden: %1";
        case JpegWords::NoJpeg:
            return "JPEG-Bild kann nicht gelesen werden: kein JPEG-Bild";
        case JpegWords::TooLarge:
            return "JPEG-Bild ist zu groß";
        case JpegWords::TooLargeOrNotRgb:
            return "JPEG-Bild ist zu groß oder hat ein nicht unterstütztes Farbformat";
        case JpegWords::InvalidSize:
            return "JPEG-Bild hat eine ungültige Größe";
        case JpegWords::ImagingFactoryFailed:
            return "JPEG-Bild kann nicht gelesen werden (Bildverarbeitung, HRESULT 0x%1)";
        case JpegWords::StreamFailed:
            return "JPEG-Bild kann nicht gelesen werden (Datenstrom, HRESULT 0x%1)";
        case JpegWords::DecoderFailed:
            return "JPEG-Bild kann nicht gelesen werden (kein Bild, HRESULT 0x%1)";
        case JpegWords::ContainerFormatFailed:
            return "JPEG-Bild kann nicht gelesen werden (Bildformat, HRESULT 0x%1)";
        case JpegWords::FrameFailed:
            return "JPEG-Bild kann nicht gelesen werden (Einzelbild, HRESULT 0x%1)";
        case JpegWords::SizeFailed:
            return "JPEG-Bild kann nicht gelesen werden (Größe, HRESULT 0x%1)";
        case JpegWords::ConverterFailed:
            return "JPEG-Bild kann nicht gelesen werden (Umwandlung, HRESULT 0x%1)";
        case JpegWords::ColourConversionFailed:
            return "JPEG-Bild kann nicht gelesen werden (Farbumwandlung, HRESULT 0x%1)";
        case JpegWords::PixelsFailed:
            return "JPEG-Bild kann nicht gelesen werden (Bildpunkte, HRESULT 0x%1)";
    }
    return {};
}

namespace {

// Formats the code as eight uppercase, zero-padded hex digits. The cast to uint32_t keeps the low
// 32 bits, so -1 gives "FFFFFFFF" and 5 gives "00000005". The 16-byte buffer holds the eight
// digits and the terminator with room to spare.
std::string HresultDigits(long code) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%08lX",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(code)));
    return digits;
}

// Any attempt not listed falls to PixelsFailed, including the ones Say handles itself. A new step
// that needs its own text must therefore be added here as well as to JpegWords.
JpegWords StepWords(platform::JpegAttempt step) {
    using platform::JpegAttempt;
    switch (step) {
        case JpegAttempt::CreateImagingFactory:
            return JpegWords::ImagingFactoryFailed;
        case JpegAttempt::CreateStream:
            return JpegWords::StreamFailed;
        case JpegAttempt::CreateDecoder:
            return JpegWords::DecoderFailed;
        case JpegAttempt::ReadContainerFormat:
            return JpegWords::ContainerFormatFailed;
        case JpegAttempt::ReadFrame:
            return JpegWords::FrameFailed;
        case JpegAttempt::ReadSize:
            return JpegWords::SizeFailed;
        case JpegAttempt::CreateConverter:
            return JpegWords::ConverterFailed;
        case JpegAttempt::ConvertColours:
            return JpegWords::ColourConversionFailed;
        default:
            return JpegWords::PixelsFailed;
    }
}

}  // namespace

// The explicit cases must stay ahead of the default. They name steps whose texts take no code, or
// take the system text; without them those steps would fall through StepWords to the pixel-failure
// text with a hex code.
std::string Say(const platform::JpegError& error) {
    using platform::JpegAttempt;
    switch (error.Attempt()) {
        case JpegAttempt::Decode:
            return Say(JpegWords::Unreadable, error.Known().systemText);
        case JpegAttempt::DecodeAsRgb:
            return Say(JpegWords::TooLargeOrNotRgb);
        case JpegAttempt::TakeData:
            return Say(JpegWords::TooLarge);
        case JpegAttempt::RecogniseJpeg:
            return Say(JpegWords::NoJpeg);
        case JpegAttempt::CheckSize:
            return Say(JpegWords::InvalidSize);
        // Only this branch reads Known().code; the other branches never show it.
        default:
            return Say(StepWords(error.Attempt()), HresultDigits(error.Known().code));
    }
}
