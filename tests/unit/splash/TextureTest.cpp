/*
 * Checks the picture decoders and the texture loader built on them. DecodeBmp gets files that
 * picture_files::Bmp builds from a BmpLayout, and it must turn every bit depth, header size and
 * compression into the same 2 x 2 RGBA picture with rows bottom first, or throw
 * PictureFormatError. DecodeTga must reorder BGR(A) to RGBA and sort its failures into TgaFailure
 * kinds. The TTextureTest fixture writes files into a temporary folder and installs a handler that
 * records messages, so the tests can see which failures TTexture shows through the handler while
 * also throwing TextureError, and which it throws without telling the handler.
 */
#include "Texture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "BmpReader.h"
#include "PictureFiles.h"
#include "TempFolder.h"

namespace {

using picture_files::Bmp;
using picture_files::BmpLayout;
using picture_files::Tga;
using Bytes = std::vector<std::uint8_t>;

// The 2 x 2 reference picture, bottom row first: red, green / blue, white.
const Bytes ReferenceRgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
// Colours as 0xRRGGBB, so palette indices 0 to 3 give red, green, blue and white, the reference
// pixels in order; every indexed case picks its pixels through these indices.
const std::vector<std::uint32_t> ReferencePalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Two 16-bit pixels make a 4-byte row, already a multiple of four, so these rows need no padding;
// Le32's two pixels fill 8 bytes likewise.
std::string Le16(std::uint32_t a, std::uint32_t b) {
    std::string out;
    picture_files::Put16(out, a);
    picture_files::Put16(out, b);
    return out;
}
std::string Le32(std::uint32_t a, std::uint32_t b) {
    std::string out;
    picture_files::Put32(out, a);
    picture_files::Put32(out, b);
    return out;
}

// Each case stores the reference picture in another encoding. In RLE8 a pair of count and index
// paints count pixels, 0 0 ends the row and 0 1 ends the bitmap, so the bytes 1 0 1 1 0 0 paint
// index 0, then index 1, and close the bottom row. In RLE4 the byte after the count holds two
// indices, high nibble first, so 2 followed by 0x01 paints 0 then 1.
TEST(DecodeBmpTest, EveryDepthAndCompressionGivesTheSamePicture) {
    // A row is two 3-byte pixels in blue, green, red order plus 2 padding bytes up to a multiple
    // of four, 8 bytes in all; the first row is the bottom one, red then green.
    const std::string bgr24 = std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8) +
                              std::string("\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 8);
    // Rows swapped and height given as -2, which marks top-down storage; the decoder must still
    // hand back rows bottom first.
    const std::string bgr24TopDown = bgr24.substr(8) + bgr24.substr(0, 8);
    // As these cases use them, the layouts give width, height, bit depth, compression number,
    // header size, colour masks, palette and pixel bytes; the 4-bit row 0x01 0 0 0 holds indices 0
    // and 1 in its first byte.
    const struct {
        const char* name;
        BmpLayout layout;
    } cases[] = {
        {"24 bit", {2, 2, 24, 0, 40, {}, {}, bgr24}},
        {"24 bit top-down", {2, -2, 24, 0, 40, {}, {}, bgr24TopDown}},
        {"24 bit V5 header", {2, 2, 24, 0, 124, {}, {}, bgr24}},
        {"8 bit", {2, 2, 8, 0, 40, {}, ReferencePalette, std::string("\0\1\0\0\2\3\0\0", 8)}},
        {"8 bit core header",
         {2, 2, 8, 0, 12, {}, ReferencePalette, std::string("\0\1\0\0\2\3\0\0", 8)}},
        {"4 bit", {2, 2, 4, 0, 40, {}, ReferencePalette, std::string("\x01\0\0\0\x23\0\0\0", 8)}},
        {"16 bit 5-5-5", {2, 2, 16, 0, 40, {}, {}, Le16(0x7C00, 0x03E0) + Le16(0x001F, 0x7FFF)}},
        {"16 bit fields 5-6-5",
         {2,
          2,
          16,
          3,
          40,
          {0xF800, 0x07E0, 0x001F},
          {},
          Le16(0xF800, 0x07E0) + Le16(0x001F, 0xFFFF)}},
        {"32 bit", {2, 2, 32, 0, 40, {}, {}, Le32(0xFF0000, 0x00FF00) + Le32(0x0000FF, 0xFFFFFF)}},
        {"32 bit fields, red low",
         {2,
          2,
          32,
          3,
          40,
          {0x0000FF, 0x00FF00, 0xFF0000},
          {},
          Le32(0x0000FF, 0x00FF00) + Le32(0xFF0000, 0xFFFFFF)}},
        {"RLE8",
         {2,
          2,
          8,
          1,
          40,
          {},
          ReferencePalette,
          std::string("\1\0\1\1\0\0"
                      "\1\2\1\3\0\0"
                      "\0\1",
                      14)}},
        {"RLE8 absolute run",
         {2,
          2,
          8,
          1,
          40,
          {},
          ReferencePalette,
          std::string("\1\0\1\1\0\0"
                      "\0\3\2\3\3\0\0\0"
                      "\0\1",
                      16)}},  // third pixel clipped
        {"RLE4",
         {2,
          2,
          4,
          2,
          40,
          {},
          ReferencePalette,
          std::string("\2\x01\0\0"
                      "\2\x23\0\0"
                      "\0\1",
                      10)}},
    };
    for (const auto& c : cases) {
        const RgbaPicture picture = DecodeBmp(Bmp(c.layout));
        EXPECT_EQ(picture.Width, 2) << c.name;
        EXPECT_EQ(picture.Height, 2) << c.name;
        EXPECT_EQ(picture.Pixels, ReferenceRgba) << c.name;
    }
}

// Pixels the RLE data never reaches stay black with full alpha, both after the delta jump and
// after the early end of bitmap.
TEST(DecodeBmpTest, RleDeltaAndEarlyEndLeaveSkippedPixelsBlack) {
    // Row 0: delta (1, 1) jumps to the top row's right pixel, paints it white, end of bitmap.
    const RgbaPicture picture =
        DecodeBmp(Bmp({2, 2, 8, 1, 40, {}, ReferencePalette, std::string("\0\2\1\1\1\3\0\1", 8)}));
    EXPECT_EQ(picture.Pixels,
              (Bytes{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255}));
}

// The byte 0xA0 read from its top bit down gives 1 0 1, so the two-entry palette yields white,
// black, white; the row is padded to four bytes.
TEST(DecodeBmpTest, OneBitPixelsReadMostSignificantBitFirst) {
    const RgbaPicture picture =
        DecodeBmp(Bmp({3, 1, 1, 0, 40, {}, {0x000000, 0xFFFFFF}, std::string("\xA0\0\0\0", 4)}));
    EXPECT_EQ(picture.Pixels, (Bytes{255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}));
}

// Each case must throw PictureFormatError; the large sizes show that dimensions far beyond the
// supplied data, or beyond 2 GiB, are refused as errors.
TEST(DecodeBmpTest, MalformedFilesAreRefusedWithoutLargeAllocation) {
    // Sixteen bytes is exactly what a 2 x 2 24-bit picture needs, two 8-byte rows, so cases built
    // on it fail through their header alone; data short cuts it to 13.
    const std::string data2x2(16, '\0');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not a bitmap", "XX" + Bmp({2, 2, 24, 0, 40, {}, {}, data2x2}).substr(2)},
        {"empty", ""},
        {"header cut", Bmp({2, 2, 24, 0, 40, {}, {}, data2x2}).substr(0, 30)},
        {"data short", Bmp({2, 2, 24, 0, 40, {}, {}, data2x2.substr(0, 13)})},
        {"zero width", Bmp({0, 2, 24, 0, 40, {}, {}, data2x2})},
        {"zero height", Bmp({2, 0, 24, 0, 40, {}, {}, data2x2})},
        {"2 bits", Bmp({2, 2, 2, 0, 40, {}, {}, data2x2})},
        {"fields with 24 bits", Bmp({2, 2, 24, 3, 40, {1, 2, 4}, {}, data2x2})},
        {"RLE8 with 24 bits", Bmp({2, 2, 24, 1, 40, {}, {}, data2x2})},
        {"JPEG compression", Bmp({2, 2, 24, 4, 40, {}, {}, data2x2})},
        {"RLE top-down", Bmp({2, -2, 8, 1, 40, {}, ReferencePalette, "\0\1"})},
        {"unknown header size", Bmp({2, 2, 24, 0, 20, {}, {}, data2x2})},
        {"huge, over 2 GiB", Bmp({100000, 100000, 24, 0, 40, {}, {}, data2x2})},
        {"large, data missing", Bmp({20000, 20000, 24, 0, 40, {}, {}, data2x2})},
        {"large RLE from a few bytes", Bmp({20000, 20000, 8, 1, 40, {}, ReferencePalette, "\0\1"})},
        {"RLE without end", Bmp({2, 2, 8, 1, 40, {}, ReferencePalette, std::string("\1\0", 2)})},
        {"most negative height", Bmp({2, INT32_MIN, 24, 0, 40, {}, {}, data2x2})},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(DecodeBmp(c.bytes), PictureFormatError) << c.name;
    }
}

// As used here, Tga takes image type, colour-map flag, width, height, bits, pixel bytes, then an
// optional descriptor and image id. The stored bytes 0A 14 1E come out as 30 20 10, with alpha 255
// at 24 bits and the fourth byte kept at 32 bits. Both origin cases keep the stored row order, and
// a zero-width picture decodes to no pixels instead of throwing.
TEST(DecodeTgaTest, ConvertsBgrToRgbaAndKeepsOwnAlpha) {
    const struct {
        const char* name;
        std::string bytes;
        Bytes pixels;
    } cases[] = {
        {"24 bit", Tga(2, 0, 1, 1, 24, "\x0A\x14\x1E"), {30, 20, 10, 255}},
        {"32 bit", Tga(2, 0, 1, 1, 32, "\x0A\x14\x1E\x28"), {30, 20, 10, 40}},
        {"bottom origin",
         Tga(2, 0, 1, 2, 24, std::string("\1\1\1\2\2\2")),
         {1, 1, 1, 255, 2, 2, 2, 255}},
        {"top-left origin bit not consulted",
         Tga(2, 0, 1, 2, 24, std::string("\1\1\1\2\2\2"), 0x20),
         {1, 1, 1, 255, 2, 2, 2, 255}},
        {"image id skipped", Tga(2, 0, 1, 1, 24, "\x0A\x14\x1E", 0, "id"), {30, 20, 10, 255}},
        {"empty picture", Tga(2, 0, 0, 5, 24, ""), {}},
    };
    for (const auto& c : cases) {
        const RgbaPicture picture = DecodeTga(c.bytes);
        EXPECT_EQ(picture.Pixels, c.pixels) << c.name;
    }
}

// Faults visible in the 18-byte header count as UnrecognizedFormat: type 10, a colour map, 16
// bits, or a file cut inside the header. A sound header whose image id or pixel data runs short is
// a ReadError; for example, 2 x 1 at 24 bits needs 6 bytes and gets 5.
TEST(DecodeTgaTest, SortsFailuresIntoUnrecognizedFormatAndReadError) {
    const struct {
        const char* name;
        std::string bytes;
        TgaFailure failure;
    } cases[] = {
        {"run-length encoded", Tga(10, 0, 1, 1, 24, "abc"), TgaFailure::UnrecognizedFormat},
        {"colour map", Tga(2, 1, 1, 1, 24, "abc"), TgaFailure::UnrecognizedFormat},
        {"16 bits", Tga(2, 0, 1, 1, 16, "ab"), TgaFailure::UnrecognizedFormat},
        {"shorter than the header", Tga(2, 0, 1, 1, 24, "").substr(0, 17),
         TgaFailure::UnrecognizedFormat},
        {"empty", "", TgaFailure::UnrecognizedFormat},
        {"one byte short", Tga(2, 0, 2, 1, 24, "abcde"), TgaFailure::ReadError},
        {"largest size, no data", Tga(2, 0, 65535, 65535, 32, "abcd"), TgaFailure::ReadError},
        {"image id cut", Tga(2, 0, 1, 1, 24, "", 0, "x").substr(0, 18), TgaFailure::ReadError},
    };
    // A case that decodes adds a failure; an exception other than TgaDecodeError leaves the loop
    // and fails the test.
    for (const auto& c : cases) {
        try {
            DecodeTga(c.bytes);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const TgaDecodeError& error) {
            EXPECT_EQ(error.Failure(), c.failure) << c.name;
        }
    }
}

class TTextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The handler set before is kept so TearDown can restore it, and the recording handler
        // never outlives the test.
        previous_ = SetTextureFailureHandler(
            [this](const std::string& message) { shown_.push_back(message); });
    }
    void TearDown() override { SetTextureFailureHandler(previous_); }
    std::string Path(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        picture_files::WriteFile(path, bytes);
        return path;
    }
    // The message the handler got; the constructor must not return normally.
    std::string FailureOf(const std::string& path) {
        shown_.clear();
        try {
            TTexture texture(1, path);
            ADD_FAILURE() << path << " loaded";
        } catch (const TextureError& error) {
            // The handler must have been called exactly once, with the very text the exception
            // carries.
            EXPECT_EQ(shown_, std::vector<std::string>{error.what()});
        }
        return shown_.empty() ? std::string() : shown_.front();
    }

    // Declared before folder_: members are built in declaration order, so temp_ exists when
    // folder_ asks it for its path.
    TempFolder temp_;
    const std::filesystem::path folder_ = temp_.Path();
    TextureFailureHandler previous_;
    std::vector<std::string> shown_;
};

TEST_F(TTextureTest, BitmapRowsComeBottomFirstAsRgba) {
    // 2 x 1: blue left, red right.
    const std::string wide =
        Path("wide.bmp", Bmp({2, 1, 24, 0, 40, {}, {}, std::string("\xFF\0\0\0\0\xFF\0\0", 8)}));
    // The ID is stored as given. The row holds 0xFF 0 0, which is blue in BGR order, then red,
    // then two padding bytes; Pixels come out as RGBA.
    TTexture texture(7, wide);
    EXPECT_EQ(texture.TextureID, 7);
    EXPECT_EQ(texture.Width, 2);
    EXPECT_EQ(texture.Height, 1);
    EXPECT_EQ(texture.Pixels, (Bytes{0, 0, 255, 255, 255, 0, 0, 255}));

    // 1 x 2, stored bottom-up: white on top, black at the bottom; the buffer starts with black.
    const std::string tall =
        Path("tall.Bmp", Bmp({1, 2, 24, 0, 40, {}, {}, std::string("\0\0\0\0\xFF\xFF\xFF\0", 8)}));
    TTexture column(1, tall);
    EXPECT_EQ(column.Pixels, (Bytes{0, 0, 0, 255, 255, 255, 255, 255}));
}

TEST_F(TTextureTest, TargaFilesLoadByLowerCaseExtension) {
    TTexture texture(1, Path("one.tga", Tga(2, 0, 1, 1, 32, "\x0A\x14\x1E\x28")));
    EXPECT_EQ(texture.Pixels, (Bytes{30, 20, 10, 40}));
    EXPECT_TRUE(shown_.empty());
}

// A missing file gives the path plus not found; UnrecognizedFormat and ReadError add their words
// after the path and a dash. short.TGA, in upper case, still reads as TGA and lacks one of its
// three pixel bytes.
TEST_F(TTextureTest, RecognisedFailuresGoToTheHandlerWithTheFileName) {
    const std::string missing = (folder_ / "missing.bmp").string();
    EXPECT_EQ(FailureOf(missing), missing + " not found");
    const std::string rle = Path("rle.tga", Tga(10, 0, 1, 1, 24, "abc"));
    EXPECT_EQ(FailureOf(rle), rle + " - unrecognized format");
    const std::string shortData = Path("short.TGA", Tga(2, 0, 1, 1, 24, "ab"));
    EXPECT_EQ(FailureOf(shortData), shortData + " - read error");
}

// An unrecognised extension gives an empty 0 x 0 texture with no message and no exception; in
// dir.bmp.d/x the .bmp sits in a folder name, so it does not count.
TEST_F(TTextureTest, UnknownExtensionsGiveAnEmptyTextureWithoutMessage) {
    for (const char* name : {"picture.png", "picture.jpeg", "noextension", "dir.bmp.d/x"}) {
        std::filesystem::create_directories(folder_ / "dir.bmp.d");
        TTexture texture(3, Path(name, "not looked at"));
        EXPECT_EQ(texture.Width, 0) << name;
        EXPECT_EQ(texture.Height, 0) << name;
        EXPECT_TRUE(texture.Pixels.empty()) << name;
    }
    EXPECT_TRUE(shown_.empty());
}

// A bitmap DecodeBmp refuses never reaches the handler; its PictureFormatError escapes with the
// path and a dash in front, which rfind at position 0 checks as a prefix.
TEST_F(TTextureTest, UndecodableBitmapThrowsFormatErrorNamingTheFile) {
    const std::string broken = Path("broken.bmp", "BM not really");
    try {
        TTexture texture(1, broken);
        FAIL() << "accepted";
    } catch (const PictureFormatError& error) {
        EXPECT_EQ(std::string(error.what()).rfind(broken + " - ", 0), 0u) << error.what();
    }
    EXPECT_TRUE(shown_.empty());
}

// With no handler, the not-found failure reaches the caller as TextureError with the usual text;
// TearDown still restores the saved handler.
TEST_F(TTextureTest, WithoutHandlerTheFailureIsThrown) {
    SetTextureFailureHandler(nullptr);
    const std::string missing = (folder_ / "gone.tga").string();
    try {
        TTexture texture(1, missing);
        FAIL() << "loaded";
    } catch (const TextureError& error) {
        EXPECT_EQ(error.what(), missing + " not found");
    }
}

}  // namespace
