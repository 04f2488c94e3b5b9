/*
 * Checks that ScramblePassword flips a bit in the low byte of each UTF-16 unit of its UTF-8 input,
 * so applying it twice restores the text. Also checks that no printable ASCII character scrambles
 * to a unit below 0xA0.
 */
#include "PasswordScrambling.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

TEST(ScramblePasswordTest, TogglesLowByteOfEachCodeUnit) {
    EXPECT_EQ(ScramblePassword(""), "");
    // 'A' U+0041 becomes U+00C1 and '€' U+20AC becomes U+202C: 0x80 flipped in the low byte.
    EXPECT_EQ(platform::Utf8ToUtf16(ScramblePassword("A€")), std::u16string(u"\u00C1\u202C"));
    for (const std::string text :
         {"Passwort", "Grüße", "€uro Ω", "\xF0\x9F\x98\x80 emoji", " \"x' "}) {
        EXPECT_EQ(ScramblePassword(ScramblePassword(text)), text) << text;
        EXPECT_NE(ScramblePassword(text), text) << text;
    }
}

TEST(ScramblePasswordTest, PrintableAsciiNeverBecomesWhatTheSettingsFileWouldDrop) {
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        const std::u16string scrambled =
            platform::Utf8ToUtf16(ScramblePassword(platform::Utf16ToUtf8(std::u16string(1, c))));
        ASSERT_EQ(scrambled.size(), 1u);
        // 0x20 to 0x7E with 0x80 flipped land in 0xA0 to 0xFE.
        EXPECT_TRUE(scrambled[0] >= 0xA0) << "character " << static_cast<int>(c);
    }
}

}  // namespace
