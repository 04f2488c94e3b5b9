// Small picture files built in memory for the texture tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace picture_files {

// Writes the low byte first and drops bits above 16.
inline void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// Little-endian, low half first: 0x12345678 becomes 78 56 34 12.
inline void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

struct BmpLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top-down
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t infoSize = 40;         // 12: core header
    std::vector<std::uint32_t> masks;    // after a 40-byte header for bit fields
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    std::string data;                    // pixel data exactly as stored
};

// Builds the info header, then any masks and palette, and puts the 14-byte file header in front.
// Its pixel offset is 14 plus everything before the data, so the data starts right after the
// palette.
inline std::string Bmp(const BmpLayout& layout) {
    std::string info;
    Put32(info, layout.infoSize);
    // The 12-byte core header stores width and height in 16 bits, and its palette entries take 3
    // bytes instead of 4.
    if (layout.infoSize == 12) {
        Put16(info, static_cast<std::uint32_t>(layout.width));
        Put16(info, static_cast<std::uint32_t>(layout.height));
        Put16(info, 1);
        Put16(info, layout.bitsPerPixel);
    } else {
        Put32(info, static_cast<std::uint32_t>(layout.width));
        Put32(info, static_cast<std::uint32_t>(layout.height));
        Put16(info, 1);
        Put16(info, layout.bitsPerPixel);
        Put32(info, layout.compression);
        Put32(info, static_cast<std::uint32_t>(layout.data.size()));
        Put32(info, 2834);
        Put32(info, 2834);
        // The colours-used field is the palette length.
        Put32(info, static_cast<std::uint32_t>(layout.palette.size()));
        Put32(info, 0);
        // The fields above fill exactly 40 bytes, so 40 is unchanged. Larger sizes are
        // zero-padded, smaller ones cut the header short.
        info.resize(layout.infoSize, '\0');
    }
    // Masks follow the header, outside infoSize but inside the pixel offset.
    for (const std::uint32_t mask : layout.masks) {
        Put32(info, mask);
    }
    for (const std::uint32_t colour : layout.palette) {
        // Palette entries are stored blue, green, red, plus a zero byte except with the core
        // header.
        info += static_cast<char>(colour & 0xFF);
        info += static_cast<char>((colour >> 8) & 0xFF);
        info += static_cast<char>((colour >> 16) & 0xFF);
        if (layout.infoSize != 12) {
            info += '\0';
        }
    }
    std::string file = "BM";
    // Total file size, a zero reserved field, then the pixel data offset.
    Put32(file, static_cast<std::uint32_t>(14 + info.size() + layout.data.size()));
    Put32(file, 0);
    Put32(file, static_cast<std::uint32_t>(14 + info.size()));
    return file + info + layout.data;
}

inline std::string Tga(std::uint8_t imageType, std::uint8_t colourMapType, std::uint16_t width,
                       std::uint16_t height, std::uint8_t bitsPerPixel, const std::string& data,
                       std::uint8_t descriptor = 0, const std::string& imageId = "") {
    // An 18-byte header with zeroed colour-map and origin fields. The image ID follows it, then
    // the data. The ID length byte keeps only the low 8 bits of its size.
    std::string file(18, '\0');
    file[0] = static_cast<char>(imageId.size());
    file[1] = static_cast<char>(colourMapType);
    file[2] = static_cast<char>(imageType);
    // Width and height are little-endian 16-bit values at offsets 12 to 15.
    file[12] = static_cast<char>(width & 0xFF);
    file[13] = static_cast<char>(width >> 8);
    file[14] = static_cast<char>(height & 0xFF);
    file[15] = static_cast<char>(height >> 8);
    file[16] = static_cast<char>(bitsPerPixel);
    file[17] = static_cast<char>(descriptor);
    return file + imageId + data;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream writes and closes at the end of the statement; write failures are not
    // reported.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace picture_files
