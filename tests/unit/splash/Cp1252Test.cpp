/*
 * Checks conversion between UTF-8 and code page 1252. Characters outside the code page and
 * malformed, truncated or overlong UTF-8 become '?', one per character or stray byte. Every
 * non-zero byte must survive CP1252 to UTF-8 and back unchanged.
 */
#include "Cp1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252Test, EncodesGermanAndWindowsSpecificCharacters) {
    const struct {
        const char* utf8;
        std::string cp1252;
    } cases[] = {
        {"Unterstützung überprüpft",
         "Unterst\xFCtzung \xFC"
         "berpr\xFCpft"},
        {"ÄÖÜß", "\xC4\xD6\xDC\xDF"},
        {"€ „x“ –", "\x80 \x84x\x93 \x96"},
        {"plain", "plain"},
        {"日本", "??"},  // not in the code page
        {"a\xFF"
         "b",
         "a?b"},             // malformed byte
        {"\xC3", "?"},       // truncated sequence
        {"\xC0\xAF", "??"},  // overlong form
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(Cp1252Test, EveryByteSurvivesARoundTrip) {
    std::string all;
    // Byte 0 is left out of the round-trip string.
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Cp1252ToUtf8("\x80\xE4"), "€ä");
}

}  // namespace
