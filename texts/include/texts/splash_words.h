// The splash program's words: its run log lines, help text, background texts and the reasons a
// picture cannot be read.
#pragma once

#include <string_view>

#include "texts/say.h"

enum class SplashWords {
    // Run log lines, in the order they can occur.
    ProgramStart,  // %1 date and time
    Param,         // %1 the parameter's position from 1, %2 the parameter
    BackgroundCreating,
    ReadingRegistry,
    InstalledProduct,  // %1 the product's number from 0, %2 its description
    OpenGlInit,
    MultitextureCheck,
    BackgroundLoading,
    AppActions,
    TimersStarting,
    NoAnimation,
    FixedBackground,
    Shown,
    AnimationStarting,
    Minimized,   // %1 the time
    Restored,    // %1 the time
    ProgramEnd,  // %1 date and time
    Closing,     // %1 date and time
    // Appended to the line of the step they end.
    StepOk,
    StepFailed,

    // The background picture's texts.
    ProductsHeadline,
    NoProductsTitle,
    NoProducts,

    // The help box.
    HelpText,

    // Why a picture file cannot be used. The error box shows them.
    PictureUnreadable,  // %1 the file, %2 why its picture cannot be read
    PictureNotFound,    // %1 the file
    TgaUnrecognized,    // %1 the file
    TgaReadError,       // %1 the file
    BmpTooShort,        // the data end before a value the reader needs
    BmpNotABitmap,      // no "BM" at the start
    BmpUnknownHeader,   // a header size no bitmap version has
    BmpUnsupportedFormat,
    BmpInvalidSize,
    BmpTooLarge,
    BmpCompressedTopDown,
    BmpNoPixels,
    BmpSizeNotMatchingPixels,
    BmpPixelsTooShort,

    // Captions of the error boxes.
    ErrorCaption,
    CancelButton,  // the only button of the picture error box
};
std::string_view Words(SplashWords id);
