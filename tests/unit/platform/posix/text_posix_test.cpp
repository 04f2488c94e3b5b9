// The "ANSI" code page is UTF-8 here: conversions only repair what is not UTF-8.
#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

TEST(AnsiTextTest, InvalidSequencesBecomeReplacementCharacters) {
    const struct {
        std::string input, expected;
    } cases[] = {
        {"Grüße", "Grüße"},
        {"Gr\xFC\xDF"
         "e",
         "Gr\xEF\xBF\xBD\xEF\xBF\xBD"
         "e"},                                                     // code page 1252 bytes
        {"end\xE2\x82", "end\xEF\xBF\xBD"},                        // cut-off sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::AnsiToUtf8(c.input), c.expected) << c.input;
        EXPECT_EQ(platform::Utf8ToAnsi(c.input), c.expected) << c.input;
    }
}

}  // namespace
