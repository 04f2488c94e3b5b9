/*
 * Encodes small JPEGs in memory with libjpeg and checks two decoders. The platform decoder returns
 * RGB with the top row first; DecodeJpegPicture returns RGBA with the bottom row first and alpha
 * 255. Because JPEG is lossy, pixel checks allow 6 levels per byte. Data that is not a JPEG must
 * raise PictureFormatError from the picture layer, and a platform::JpegError tagged with the
 * decode attempt whose message carries the decoder's reason.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "Texture.h"
#include "platform/jpeg.h"
#include "texts/jpeg_failures.h"

namespace {

// A baseline JPEG of the given rows (top first), quality 100, so colours come back within a
// few levels.
std::string EncodeJpeg(int width, int height, int components, J_COLOR_SPACE space,
                       const std::vector<std::uint8_t>& samples) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates buffer and sets size at finish; the bytes are copied out and then freed
    // with std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // in_color_space is set before jpeg_set_defaults, because the defaults are chosen from it.
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The row offset is next_scanline times width * components bytes. const_cast is needed
        // because jpeg_write_scanlines takes non-const rows.
        auto* row = const_cast<JSAMPLE*>(samples.data()) +
                    std::size_t{info.next_scanline} * static_cast<std::size_t>(width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

void ExpectNear(const std::vector<std::uint8_t>& actual, const std::vector<std::uint8_t>& wanted) {
    // ASSERT in a void helper returns only from the helper, so the calling test carries on.
    ASSERT_EQ(actual.size(), wanted.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], wanted[i], 6) << "byte " << i;
    }
}

TEST(JpegPictureTest, ColourPictureIsFlippedToBottomRowFirst) {
    // 8 x 16: top half red, bottom half blue (whole 8 x 8 blocks, so no bleeding).
    std::vector<std::uint8_t> rgb;
    for (int row = 0; row < 16; ++row) {
        for (int x = 0; x < 8; ++x) {
            // 8 by 16 pixels: rows 0 to 7 red, rows 8 to 15 blue.
            rgb.insert(rgb.end(), row < 8 ? std::initializer_list<std::uint8_t>{250, 0, 0}
                                          : std::initializer_list<std::uint8_t>{0, 0, 250});
        }
    }
    const std::string jpeg = EncodeJpeg(8, 16, 3, JCS_RGB, rgb);

    const platform::JpegImage image = platform::DecodeJpeg(jpeg);
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 16);
    // The platform decoder keeps the top row first, so its first pixel is red.
    ExpectNear(std::vector<std::uint8_t>(image.rgb.begin(), image.rgb.begin() + 3), {250, 0, 0});

    const RgbaPicture picture = DecodeJpegPicture(jpeg);
    ASSERT_EQ(picture.Pixels.size(), 8u * 16 * 4);
    // The picture's first pixel is blue and its last red: rows are flipped, and alpha is added as
    // 255.
    ExpectNear(std::vector<std::uint8_t>(picture.Pixels.begin(), picture.Pixels.begin() + 4),
               {0, 0, 250, 255});
    ExpectNear(std::vector<std::uint8_t>(picture.Pixels.end() - 4, picture.Pixels.end()),
               {250, 0, 0, 255});
}

TEST(JpegPictureTest, GrayscaleComesOutAsEqualChannels) {
    const std::string jpeg = EncodeJpeg(8, 8, 1, JCS_GRAYSCALE, std::vector<std::uint8_t>(64, 128));
    const RgbaPicture picture = DecodeJpegPicture(jpeg);
    ASSERT_EQ(picture.Pixels.size(), 8u * 8 * 4);
    ExpectNear(std::vector<std::uint8_t>(picture.Pixels.begin(), picture.Pixels.begin() + 4),
               {128, 128, 128, 255});
}

TEST(JpegPictureTest, DataThatIsNoJpegIsAFormatError) {
    for (const std::string& bytes :
         {std::string(), std::string("not a jpeg at all"), std::string("\xFF\xD8\xFF\xE0", 4)}) {
        EXPECT_THROW(DecodeJpegPicture(bytes), PictureFormatError);
        try {
            platform::DecodeJpeg(bytes);
            ADD_FAILURE() << "decoded " << bytes.size() << " bytes";
        } catch (const platform::JpegError& error) {
            // The decoder's own reason follows.
            EXPECT_EQ(error.Attempt(), platform::JpegAttempt::Decode);
            EXPECT_FALSE(error.Known().systemText.empty());
            const std::string text = Say(error);
            // rfind(..., 0) == 0 checks for the prefix; the length check then requires a reason
            // after it.
            EXPECT_EQ(text.rfind("JPEG-Bild kann nicht gelesen werden: ", 0), 0u) << text;
            EXPECT_GT(text.size(), std::string("JPEG-Bild kann nicht gelesen werden: ").size());
        }
    }
}

}  // namespace
