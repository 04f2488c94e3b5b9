// The Windows Imaging Component JPEG decoder behind platform::DecodeJpeg, on small pictures that
// the build makes with ImageMagick (in the test's working folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/jpeg.h"
#include "texts/jpeg_failures.h"

namespace {

std::string ReadFixture(const std::string& name) {
    std::ifstream file(name, std::ios::binary | std::ios::ate);
    EXPECT_TRUE(file.good()) << "fixture " << name << " is missing";
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void ExpectPixelNear(const platform::JpegImage& image, int x, int y, int red, int green, int blue) {
    const std::size_t offset = (static_cast<std::size_t>(y) * image.width + x) * 3;
    EXPECT_NEAR(image.rgb.at(offset), red, 8) << "red at " << x << "," << y;
    EXPECT_NEAR(image.rgb.at(offset + 1), green, 8) << "green at " << x << "," << y;
    EXPECT_NEAR(image.rgb.at(offset + 2), blue, 8) << "blue at " << x << "," << y;
}

struct ExpectedPixel {
    int x, y, red, green, blue;
};

struct DecodeCase {
    const char* file;
    int width, height;
    ExpectedPixel samples[2];
};

TEST(WicJpegDecode, PicturesComeOutAsRgbTopRowFirst) {
    const DecodeCase cases[] = {
        // 8 x 16: the upper 8 x 8 block red, the lower one blue.
        {"red_over_blue.jpg", 8, 16, {{3, 2, 250, 0, 0}, {3, 13, 0, 0, 250}}},
        // Grayscale comes out with three equal channels.
        {"gray.jpg", 8, 8, {{4, 4, 128, 128, 128}, {0, 7, 128, 128, 128}}},
    };
    for (const DecodeCase& expected : cases) {
        SCOPED_TRACE(expected.file);
        const platform::JpegImage image = platform::DecodeJpeg(ReadFixture(expected.file));
        ASSERT_EQ(image.width, expected.width);
        ASSERT_EQ(image.height, expected.height);
        ASSERT_EQ(image.rgb.size(), static_cast<std::size_t>(expected.width * expected.height * 3));
        for (const ExpectedPixel& pixel : expected.samples) {
            ExpectPixelNear(image, pixel.x, pixel.y, pixel.red, pixel.green, pixel.blue);
        }
    }
}

TEST(WicJpegDecode, DataThatIsNoJpegIsRefusedSayingWhere) {
    // Another picture format is named as such; data the decoder fails on names the failed step
    // and the decoder's code, whichever step that is.
    const std::string stepFailed = "JPEG-Bild kann nicht gelesen werden (";
    const struct {
        std::string bytes;
        std::string text;  // empty: a failed step
    } cases[] = {
        {"", ""},
        {"not a picture at all", ""},
        {ReadFixture("picture.png"), "JPEG-Bild kann nicht gelesen werden: kein JPEG-Bild"},
        {ReadFixture("red_over_blue.jpg").substr(0, 20), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("input of " + std::to_string(c.bytes.size()) + " bytes");
        try {
            platform::DecodeJpeg(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const platform::JpegError& error) {
            const std::string text = Say(error);
            if (!c.text.empty()) {
                EXPECT_EQ(error.Attempt(), platform::JpegAttempt::RecogniseJpeg);
                EXPECT_EQ(text, c.text);
                continue;
            }
            EXPECT_NE(error.Known().code, 0) << text;
            const std::size_t code = text.find(", HRESULT 0x");
            EXPECT_EQ(text.rfind(stepFailed, 0), 0u) << text;
            ASSERT_NE(code, std::string::npos) << text;
            EXPECT_GT(code, stepFailed.size()) << "no step in " << text;
            EXPECT_EQ(text.size(), code + std::string(", HRESULT 0x").size() + 8 + 1) << text;
            EXPECT_EQ(text.back(), ')') << text;
        }
    }
}

}  // namespace
