/*
 * Gives each step of decoding a JPEG a short English name and passes it, with the facts, to
 * Failure, which builds the summary.
 */
#include <utility>

#include "platform/jpeg.h"

namespace platform {
namespace {

// The programmer's summary only; the user's sentence is the catalog's.
const char* AttemptName(JpegAttempt attempt) {
    // A value outside the listed steps falls back to "decode JPEG", the same name as Decode.
    switch (attempt) {
        case JpegAttempt::Decode:
            return "decode JPEG";
        case JpegAttempt::DecodeAsRgb:
            return "decode JPEG as RGB";
        case JpegAttempt::TakeData:
            return "take JPEG data";
        case JpegAttempt::RecogniseJpeg:
            return "recognise JPEG";
        case JpegAttempt::CheckSize:
            return "check JPEG size";
        case JpegAttempt::CreateImagingFactory:
            return "create imaging factory";
        case JpegAttempt::CreateStream:
            return "create stream";
        case JpegAttempt::CreateDecoder:
            return "create decoder";
        case JpegAttempt::ReadContainerFormat:
            return "read container format";
        case JpegAttempt::ReadFrame:
            return "read frame";
        case JpegAttempt::ReadSize:
            return "read size";
        case JpegAttempt::CreateConverter:
            return "create converter";
        case JpegAttempt::ConvertColours:
            return "convert colours";
        case JpegAttempt::CopyPixels:
            return "copy pixels";
    }
    return "decode JPEG";
}

}  // namespace

// attempt_ keeps the step itself, since the summary holds only its English name.
JpegError::JpegError(JpegAttempt attempt, Facts facts)
    : Failure(AttemptName(attempt), std::move(facts)), attempt_(attempt) {}

}  // namespace platform
