#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableTextTest, EscapesWhatCouldForgeOrHideText) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"virus.exe", "virus.exe"},
        {"Quarantäne €ü 😀", "Quarantäne €ü 😀"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"esc\x1B[2Jbell\x07"
         "del\x7F",
         "esc\\x1B[2Jbell\\x07del\\x7F"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"c1\xC2\x85", "c1\\x85"},
        {"bad\xFF\xC3(", "bad\\xFF\\xC3("},
        {"overlong\xC0\xAF", "overlong\\xC0\\xAF"},
        {"surrogate\xED\xA0\x80", "surrogate\\xED\\xA0\\x80"},
        {"cut\xE2\x82", "cut\\xE2\\x82"},
        {"gnp.\xE2\x80\xAE"
         "exe",
         "gnp.\\u{202E}exe"},
        {"line\xE2\x80\xA8sep", "line\\u{2028}sep"},
    };
    // The expected text labels a failure, since it prints safely itself.
    for (const auto& c : cases)
        EXPECT_EQ(platform::PrintableText(c.name), c.shown) << c.shown;
}

}  // namespace
