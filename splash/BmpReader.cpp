// The bitmap reader: headers, palettes, bit fields and RLE, every size checked against the data.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <vector>

#include "BmpReader.h"
#include "texts/splash_words.h"

namespace {

enum Compression : std::uint32_t { Plain = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// An RLE stream can leave pixels out (delta, end of bitmap), so its size does not bound the
// picture's; real encoders stay far below this many pixels per compressed byte.
constexpr std::uint64_t MaxRlePixelsPerByte = 256;
constexpr std::uint64_t MaxPixelBytes = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void Invalid(SplashWords reason) {
    throw PictureFormatError(Say(reason));
}

class ByteReader {
  public:
    explicit ByteReader(const std::string& bytes) : bytes_(bytes) {}
    std::size_t Size() const { return bytes_.size(); }
    std::uint8_t U8(std::size_t at) const {
        if (at >= bytes_.size()) {
            Invalid(SplashWords::BmpTooShort);
        }
        return static_cast<std::uint8_t>(bytes_[at]);
    }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(U8(at) | (U8(at + 1) << 8));
    }
    std::uint32_t U32(std::size_t at) const {
        return U16(at) | (static_cast<std::uint32_t>(U16(at + 2)) << 16);
    }

  private:
    const std::string& bytes_;
};

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
};

// One colour channel described by a bit mask, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;

    explicit Channel(std::uint32_t bitMask) : mask(bitMask) {
        if (mask != 0) {
            while (((mask >> shift) & 1) == 0) {
                ++shift;
            }
            maximum = mask >> shift;
        }
    }
    std::uint8_t Extract(std::uint32_t pixel) const {
        if (maximum == 0) {
            return 0;
        }
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>(value * 255 / maximum);
    }
};

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows, always positive here
    bool topDown = false;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = Plain;
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
    std::vector<Rgb> palette;
    std::size_t dataOffset = 0;
};

Header ReadHeader(const ByteReader& in) {
    if (in.Size() < 26 || in.U8(0) != 'B' || in.U8(1) != 'M') {
        Invalid(SplashWords::BmpNotABitmap);
    }
    Header header;
    header.dataOffset = in.U32(10);
    const std::uint32_t infoSize = in.U32(14);
    constexpr std::size_t infoStart = 14;
    std::size_t paletteEntrySize = 4;
    std::uint32_t coloursUsed = 0;
    if (infoSize == 12) {
        header.width = in.U16(18);
        header.height = in.U16(20);
        header.bitsPerPixel = in.U16(24);
        paletteEntrySize = 3;
    } else if (infoSize >= 40 && infoSize <= 124) {
        header.width = static_cast<std::int32_t>(in.U32(18));
        const auto height = static_cast<std::int32_t>(in.U32(22));
        header.topDown = height < 0;
        header.height = std::abs(static_cast<std::int64_t>(height));
        header.bitsPerPixel = in.U16(28);
        header.compression = in.U32(30);
        coloursUsed = in.U32(46);
    } else {
        Invalid(SplashWords::BmpUnknownHeader);
    }
    std::size_t paletteStart = infoStart + infoSize;
    if (header.compression == BitFields) {
        // The masks follow a 40-byte header, and sit inside the longer ones at the same place.
        for (int i = 0; i < 3; ++i) {
            header.masks[i] = in.U32(infoStart + 40 + 4 * static_cast<std::size_t>(i));
        }
        if (infoSize == 40) {
            paletteStart += 12;
        }
    } else if (header.bitsPerPixel == 16) {
        header.masks[0] = 0x7C00, header.masks[1] = 0x03E0, header.masks[2] = 0x001F;
    } else if (header.bitsPerPixel == 32) {
        header.masks[0] = 0xFF0000, header.masks[1] = 0x00FF00, header.masks[2] = 0x0000FF;
    }

    const bool plainDepth = header.bitsPerPixel == 1 || header.bitsPerPixel == 4 ||
                            header.bitsPerPixel == 8 || header.bitsPerPixel == 16 ||
                            header.bitsPerPixel == 24 || header.bitsPerPixel == 32;
    const bool valid = (header.compression == Plain && plainDepth) ||
                       (header.compression == Rle8 && header.bitsPerPixel == 8) ||
                       (header.compression == Rle4 && header.bitsPerPixel == 4) ||
                       (header.compression == BitFields &&
                        (header.bitsPerPixel == 16 || header.bitsPerPixel == 32));
    if (!valid) {
        Invalid(SplashWords::BmpUnsupportedFormat);
    }
    if (header.width <= 0 || header.height <= 0) {
        Invalid(SplashWords::BmpInvalidSize);
    }
    if (static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height) * 4 >
        MaxPixelBytes) {
        Invalid(SplashWords::BmpTooLarge);
    }
    if (header.topDown && header.compression != Plain && header.compression != BitFields) {
        Invalid(SplashWords::BmpCompressedTopDown);
    }
    if (header.bitsPerPixel <= 8) {
        const std::size_t capacity = std::size_t{1} << header.bitsPerPixel;
        const std::size_t count =
            coloursUsed == 0 ? capacity : std::min<std::size_t>(coloursUsed, capacity);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = paletteStart + i * paletteEntrySize;
            if (at + 3 > in.Size()) {
                break;  // a short palette: missing entries read as black
            }
            header.palette.push_back(Rgb{in.U8(at + 2), in.U8(at + 1), in.U8(at)});
        }
    }
    if (header.dataOffset >= in.Size()) {
        Invalid(SplashWords::BmpNoPixels);
    }
    return header;
}

std::uint64_t PlainStride(const Header& header) {
    const std::uint64_t rowBits = static_cast<std::uint64_t>(header.width) * header.bitsPerPixel;
    return (rowBits + 31) / 32 * 4;
}

// The header's size must be backed by data, so a forged header cannot make us allocate much.
void CheckDataSize(const ByteReader& in, const Header& header) {
    const std::uint64_t available = in.Size() - header.dataOffset;
    const auto pixels = static_cast<std::uint64_t>(header.width * header.height);
    if (header.compression == Rle8 || header.compression == Rle4) {
        if (pixels > available * MaxRlePixelsPerByte) {
            Invalid(SplashWords::BmpSizeNotMatchingPixels);
        }
        return;
    }
    const std::uint64_t lastRowBytes =
        (static_cast<std::uint64_t>(header.width) * header.bitsPerPixel + 7) / 8;
    const std::uint64_t needed =
        PlainStride(header) * static_cast<std::uint64_t>(header.height - 1) + lastRowBytes;
    if (available < needed) {
        Invalid(SplashWords::BmpPixelsTooShort);
    }
}

class PictureWriter {
  public:
    explicit PictureWriter(const Header& header) : header_(header) {
        picture_.Width = static_cast<std::int32_t>(header.width);
        picture_.Height = static_cast<std::int32_t>(header.height);
        picture_.Pixels.resize(static_cast<std::size_t>(header.width * header.height) * 4);
        for (std::size_t i = 3; i < picture_.Pixels.size(); i += 4) {
            picture_.Pixels[i] = 255;
        }
    }
    // fileRow counts rows as stored in the file.
    void Put(std::int64_t fileRow, std::int64_t x, Rgb colour) {
        const std::int64_t row = header_.topDown ? header_.height - 1 - fileRow : fileRow;
        std::uint8_t* target =
            picture_.Pixels.data() + static_cast<std::size_t>(row * header_.width + x) * 4;
        target[0] = colour.red;
        target[1] = colour.green;
        target[2] = colour.blue;
    }
    Rgb PaletteColour(std::size_t index) const {
        return index < header_.palette.size() ? header_.palette[index] : Rgb{};
    }
    RgbaPicture Take() { return std::move(picture_); }

  private:
    const Header& header_;
    RgbaPicture picture_;
};

void DecodePlain(const ByteReader& in, const Header& header, PictureWriter& out) {
    const std::uint64_t stride = PlainStride(header);
    const Channel red(header.masks[0]), green(header.masks[1]), blue(header.masks[2]);
    for (std::int64_t row = 0; row < header.height; ++row) {
        const std::size_t rowStart = header.dataOffset + static_cast<std::size_t>(row * stride);
        for (std::int64_t x = 0; x < header.width; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            switch (header.bitsPerPixel) {
                case 1:
                case 4:
                case 8: {
                    const std::size_t bit = ux * header.bitsPerPixel;
                    const std::uint8_t byte = in.U8(rowStart + bit / 8);
                    const unsigned shift = 8 - header.bitsPerPixel - bit % 8;
                    const unsigned index = (byte >> shift) & ((1u << header.bitsPerPixel) - 1);
                    out.Put(row, x, out.PaletteColour(index));
                    break;
                }
                case 16: {
                    const std::uint32_t pixel = in.U16(rowStart + ux * 2);
                    out.Put(row, x,
                            Rgb{red.Extract(pixel), green.Extract(pixel), blue.Extract(pixel)});
                    break;
                }
                case 24: {
                    const std::size_t at = rowStart + ux * 3;
                    out.Put(row, x, Rgb{in.U8(at + 2), in.U8(at + 1), in.U8(at)});
                    break;
                }
                default: {
                    const std::uint32_t pixel = in.U32(rowStart + ux * 4);
                    out.Put(row, x,
                            Rgb{red.Extract(pixel), green.Extract(pixel), blue.Extract(pixel)});
                    break;
                }
            }
        }
    }
}

// RLE8 / RLE4: rows bottom first; pixels a stream leaves out stay black.
void DecodeRle(const ByteReader& in, const Header& header, PictureWriter& out) {
    const bool four = header.compression == Rle4;
    std::int64_t x = 0, row = 0;
    std::size_t at = header.dataOffset;
    const auto put = [&](unsigned index) {
        if (x < header.width && row < header.height) {
            out.Put(row, x, out.PaletteColour(index));
        }
        ++x;
    };
    while (row < header.height) {
        const std::uint8_t count = in.U8(at);
        const std::uint8_t value = in.U8(at + 1);
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i) {
                put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            }
        } else if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            x += in.U8(at);
            row += in.U8(at + 1);
            at += 2;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            for (unsigned i = 0; i < value; ++i) {
                const std::uint8_t byte = in.U8(at + (four ? i / 2 : i));
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
            }
            at += bytes + bytes % 2;
        }
    }
}

}  // namespace

RgbaPicture DecodeBmp(const std::string& bytes) {
    const ByteReader in(bytes);
    const Header header = ReadHeader(in);
    CheckDataSize(in, header);  // before the pixel buffer is allocated
    PictureWriter out(header);
    if (header.compression == Rle8 || header.compression == Rle4) {
        DecodeRle(in, header, out);
    } else {
        DecodePlain(in, header, out);
    }
    return out.Take();
}
