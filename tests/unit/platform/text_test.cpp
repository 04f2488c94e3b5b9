/*
 * Checks the platform text conversions: UTF-8 to UTF-16 and back, the round trip through the ANSI
 * code page, invalid input becoming the replacement character, and upper-casing letters beyond
 * ASCII.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

TEST(TextTest, Utf8AndUtf16RoundTrip) {
    const std::string samples[] = {"", "ASCII", "Grüße aus Köln", "C:\\Quarantäne\\日本",
                                   "\xF0\x9F\x98\x80 emoji"};
    for (const std::string& sample : samples) {
        // Streaming the sample names the input that failed the round trip.
        EXPECT_EQ(platform::Utf16ToUtf8(platform::Utf8ToUtf16(sample)), sample) << sample;
    }
    // A character beyond the basic plane must become a surrogate pair of two UTF-16 units.
    EXPECT_EQ(platform::Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));
    EXPECT_EQ(platform::Utf8ToUtf16("Grüße"), std::u16string(u"Grüße"));
}

TEST(TextTest, InvalidUtf8BecomesReplacementCharacter) {
    // The literal is split so that b is not read as part of the preceding hex escape.
    EXPECT_EQ(platform::Utf8ToUtf16("a\xFF"
                                    "b"),
              std::u16string(u"a\xFFFD"
                             "b"));
}

TEST(TextTest, LoneSurrogateBecomesReplacementCharacter) {
    EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD83D) + u"b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(TextTest, AnsiRoundTripKeepsCharactersOfTheCodePage) {
    EXPECT_EQ(platform::Utf8ToAnsi("Service | Execute"), "Service | Execute");
    EXPECT_EQ(platform::AnsiToUtf8(platform::Utf8ToAnsi("Änderung in C:\\Q")), "Änderung in C:\\Q");
}

TEST(TextTest, ToUpperCoversLettersBeyondAscii) {
    EXPECT_EQ(platform::ToUpper("y"), "Y");
    EXPECT_EQ(platform::ToUpper("Restart"), "RESTART");
    EXPECT_EQ(platform::ToUpper("äöü"), "ÄÖÜ");
}

}  // namespace
