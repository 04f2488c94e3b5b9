// TTexture: reads a picture file (.BMP, .JPG or .TGA, chosen by the extension in any case) into
// a plain buffer of 8-bit RGBA pixels, bottom row first, ready for a GL texture image.
//
// How the window uses it (InitWaterGL):
//     SetTextureFailureHandler(ShowErrorBoxAndEnd);   // once at start-up, see below
//     { TTexture texture(1, "brevon.bmp");
//       gluBuild2DMipmaps(GL_TEXTURE_2D, 4, texture.Width, texture.Height, GL_RGBA,
//                         GL_UNSIGNED_BYTE, texture.Pixels.data()); }
// A recognised failure (file missing, Targa header or data) calls the failure handler with the
// message text (file name + " not found" / " - unrecognized format" / " - read error"); the
// window's handler shows the error box ("Fehler", error icon, one button "&Abbrechen") and ends
// the program with exit code 1. If the handler returns (or none is set), the constructor throws
// TextureError with the same text, so a caller can also end in an orderly way from its own top
// level. A bitmap or JPEG file that cannot be decoded throws PictureFormatError instead, which
// is not a recognised failure and is not shown through the handler.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// The message text of a recognised texture failure.
class TextureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// A bitmap or JPEG that the readers cannot decode; what() names the file.
class PictureFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using TextureFailureHandler = std::function<void(const std::string& message)>;
// Replaces the process's handler; an empty function removes it. Returns the previous one.
TextureFailureHandler SetTextureFailureHandler(TextureFailureHandler handler);

// Decoded picture: Width x Height pixels, 4 bytes each (R, G, B, A), no row padding, row 0 the
// bottom row. Alpha is 255 except for 32-bit Targa pictures, whose alpha is kept.
struct RgbaPicture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Pixels;
};

// The readers behind TTexture, on bytes already in memory (also the fuzz targets); the bitmap
// reader has a file of its own (BmpReader.h).

enum class TgaFailure { UnrecognizedFormat, ReadError };
class TgaDecodeError : public std::runtime_error {
  public:
    TgaDecodeError(TgaFailure failure, const std::string& what)
        : std::runtime_error(what), failure_(failure) {}
    TgaFailure Failure() const { return failure_; }

  private:
    TgaFailure failure_;
};
// Uncompressed true-colour Targa, 24 or 32 bits; rows in file order (the origin bit is not
// consulted). Throws TgaDecodeError.
RgbaPicture DecodeTga(const std::string& bytes);

// JPEG through platform/jpeg.h, to 24-bit colour, alpha 255. Throws PictureFormatError.
RgbaPicture DecodeJpegPicture(const std::string& bytes);

class TTexture {
  public:
    // Loads fileName (UTF-8 path, relative to the current directory). An extension other than
    // .BMP, .JPG and .TGA loads nothing: Width = Height = 0, no pixels, no error.
    TTexture(std::int32_t textureID, const std::string& fileName);
    virtual ~TTexture() = default;
    TTexture(const TTexture&) = delete;
    TTexture& operator=(const TTexture&) = delete;

    std::int32_t TextureID = 0;  // stored for the caller, never used here
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Pixels;  // Width x Height x 4, see RgbaPicture
};
