/*
 * Holds the German JPEG failure texts for the platform namespace in a split form. StepFailed takes
 * the step's name as %1 and the HRESULT digits as %2, and the Step ids supply those names, so one
 * template serves every step. An id outside the enum yields an empty view.
 */
#include "platform/report_texts.h"

namespace platform {

std::string_view Words(JpegText id) {
    switch (id) {
        case JpegText::Unreadable:
            return "JPEG-Bild kann nicht gelesen werden: %1";
        case JpegText::NoJpeg:
            // Unlike the other texts, NoJpeg has no "cannot be read" prefix, so it reads as a bare
            // reason.
            return "kein JPEG-Bild";
        case JpegText::TooLarge:
            return "JPEG-Bild ist zu groß";
        case JpegText::TooLargeOrNotRgb:
            return "JPEG-Bild ist zu groß oder hat ein nicht unterstütztes Farbformat";
        case JpegText::InvalidSize:
            return "JPEG-Bild hat eine ungültige Größe";
        case JpegText::StepFailed:
            return "JPEG-Bild kann nicht gelesen werden (%1, HRESULT 0x%2)";
        case JpegText::StepImagingFactory:
            return "Bildverarbeitung";
        case JpegText::StepStream:
            return "Datenstrom";
        case JpegText::StepDecoder:
            return "kein Bild";
        case JpegText::StepContainerFormat:
            return "Bildformat";
        case JpegText::StepFrame:
            return "Einzelbild";
        case JpegText::StepSize:
            return "Größe";
        case JpegText::StepConverter:
            return "Umwandlung";
        case JpegText::StepColourConversion:
            return "Farbumwandlung";
        case JpegText::StepPixels:
            return "Bildpunkte";
    }
    return {};
}

}  // namespace platform
