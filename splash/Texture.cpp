/*
 * Decodes Targa and JPEG bytes into bottom-row-first RGBA pictures and loads picture files into
 * TTexture by extension, passing bitmaps to DecodeBmp. Recognised failures go through Fail, which
 * gives the message to the process-wide handler, if one is set, and then throws TextureError.
 * Bitmap and JPEG decoding errors travel as PictureFormatError carrying the file name.
 * FitsPixelBuffer bounds the buffers of both decoders here.
 */
#include "Texture.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "BmpReader.h"
#include "platform/files.h"
#include "platform/jpeg.h"
#include "texts/failure_words.h"
#include "texts/jpeg_failures.h"
#include "texts/splash_words.h"

namespace {

TextureFailureHandler& FailureHandler() {
    // The handler is a function-local static, created on first use and shared by
    // SetTextureFailureHandler and Fail.
    static TextureFailureHandler handler;
    return handler;
}

[[noreturn]] void Fail(const std::string& message) {
    // The handler may end the program; if it returns, the throw below still makes Fail noreturn.
    if (const TextureFailureHandler& handler = FailureHandler()) {
        handler(message);
    }
    throw TextureError(message);
}

// Largest pixel buffer we hand out: its size must fit a signed 32-bit count.
constexpr std::uint64_t MaxPixelBytes = std::numeric_limits<std::int32_t>::max();

bool FitsPixelBuffer(std::uint64_t width, std::uint64_t height) {
    // The product is computed in 64 bits: a 65535 x 65535 Targa needs 17179344900 bytes and is
    // refused, while 4096 x 4096 needs 67108864 and passes.
    return width * height * 4 <= MaxPixelBytes;
}

// The extension including its dot, upper case; empty when the last path element has none.
std::string UpperExtension(const std::string& fileName) {
    // The last dot or path separator decides: "pic.bmp" gives ".BMP", and "dir.x/file" gives empty
    // because '/' comes last.
    const std::size_t dot = fileName.find_last_of(".\\/:");
    if (dot == std::string::npos || fileName[dot] != '.') {
        return {};
    }
    std::string extension = fileName.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

}  // namespace

TextureFailureHandler SetTextureFailureHandler(TextureFailureHandler handler) {
    return std::exchange(FailureHandler(), std::move(handler));
}

RgbaPicture DecodeTga(const std::string& bytes) {
    constexpr std::size_t headerSize = 18;
    const auto unrecognized = [] {
        return TgaDecodeError(TgaFailure::UnrecognizedFormat, "unrecognized format");
    };
    if (bytes.size() < headerSize) {
        throw unrecognized();
    }
    const auto byteAt = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t idLength = byteAt(0);
    const std::uint8_t colourMapType = byteAt(1);
    const std::uint8_t imageType = byteAt(2);
    const std::uint8_t bitsPerPixel = byteAt(16);
    // Only an uncompressed true-colour image without a colour map is accepted.
    if (colourMapType != 0 || imageType != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        throw unrecognized();
    }
    // Width and height are little-endian 16-bit values at offsets 12 and 14.
    const std::uint32_t width = byteAt(12) | (byteAt(13) << 8);
    const std::uint32_t height = byteAt(14) | (byteAt(15) << 8);
    const std::size_t pixelSize = bitsPerPixel / 8;
    // The image-ID field, when present, lies between the header and the pixels.
    const std::size_t dataStart = headerSize + idLength;
    const std::uint64_t dataBytes = std::uint64_t{width} * height * pixelSize;
    // Short data counts as a read error and is checked before the size limit, so a truncated file
    // with a huge header reports a read error. A 2 x 2 image at 24 bits needs 12 bytes after the
    // ID field.
    if (bytes.size() < dataStart || bytes.size() - dataStart < dataBytes) {
        throw TgaDecodeError(TgaFailure::ReadError, "read error");
    }
    if (!FitsPixelBuffer(width, height)) {
        throw unrecognized();
    }
    RgbaPicture picture;
    picture.Width = static_cast<std::int32_t>(width);
    picture.Height = static_cast<std::int32_t>(height);
    picture.Pixels.resize(std::size_t{width} * height * 4);
    // Rows go into the buffer in file order; the descriptor (and its origin bit) is not read,
    // as the pictures this loader serves are stored bottom row first.
    for (std::size_t row = 0; row < height; ++row) {
        const char* source = bytes.data() + dataStart + row * width * pixelSize;
        std::uint8_t* target = picture.Pixels.data() + row * width * 4;
        for (std::size_t x = 0; x < width; ++x, source += pixelSize, target += 4) {
            // File pixels are stored as blue, green, red (and alpha); the bytes are swapped into
            // R, G, B, A.
            target[0] = static_cast<std::uint8_t>(source[2]);
            target[1] = static_cast<std::uint8_t>(source[1]);
            target[2] = static_cast<std::uint8_t>(source[0]);
            target[3] = pixelSize == 4 ? static_cast<std::uint8_t>(source[3]) : 255;
        }
    }
    return picture;
}

RgbaPicture DecodeJpegPicture(const std::string& bytes) {
    platform::JpegImage image;
    try {
        image = platform::DecodeJpeg(bytes);
    } catch (const platform::JpegError& error) {
        throw PictureFormatError(SayFailure(error));
    }
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    // Both checks use the reported size, so a decoded buffer shorter than width x height x 3 is
    // refused instead of read past.
    if (!FitsPixelBuffer(width, height) || image.rgb.size() < width * height * 3) {
        throw PictureFormatError(Say(JpegWords::InvalidSize));
    }
    RgbaPicture picture;
    picture.Width = image.width;
    picture.Height = image.height;
    picture.Pixels.resize(width * height * 4);
    for (std::size_t row = 0; row < height; ++row) {
        // Source rows are taken in reverse, so row 0 of the result is the image's last row, as
        // RgbaPicture requires.
        const std::uint8_t* source = image.rgb.data() + (height - 1 - row) * width * 3;
        std::uint8_t* target = picture.Pixels.data() + row * width * 4;
        for (std::size_t x = 0; x < width; ++x, source += 3, target += 4) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
            target[3] = 255;
        }
    }
    return picture;
}

TTexture::TTexture(std::int32_t textureID, const std::string& fileName) {
    // This goes through Fail, so the handler sees the missing file before anything is read.
    if (!platform::FileExists(fileName)) {
        Fail(Say(SplashWords::PictureNotFound, fileName));
    }
    TextureID = textureID;
    const std::string extension = UpperExtension(fileName);
    RgbaPicture picture;
    if (extension == ".BMP" || extension == ".JPG") {
        try {
            const std::string bytes = platform::ReadFileBytes(fileName);
            picture = extension == ".BMP" ? DecodeBmp(bytes) : DecodeJpegPicture(bytes);
        } catch (const PictureFormatError& error) {
            throw PictureFormatError(Say(SplashWords::PictureUnreadable, fileName, error.what()));
        }
    } else if (extension == ".TGA") {
        try {
            picture = DecodeTga(platform::ReadFileBytes(fileName));
        } catch (const TgaDecodeError& error) {
            // Both Targa failures become handler messages naming the file, chosen by the kind of
            // error.
            Fail(Say(error.Failure() == TgaFailure::ReadError ? SplashWords::TgaReadError
                                                              : SplashWords::TgaUnrecognized,
                     fileName));
        }
    } else {
        return;  // not a picture type we know: an empty texture, no message
    }
    // The fields are filled only after decoding has succeeded.
    Width = picture.Width;
    Height = picture.Height;
    Pixels = std::move(picture.Pixels);
}
