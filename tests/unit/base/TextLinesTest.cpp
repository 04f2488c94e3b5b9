/*
 * Checks base::SplitLines: CR LF, a lone LF or a lone CR each end one line, and LF then CR counts
 * as two ends. A final line end adds no empty line, and empty text gives no lines. Also checks
 * that base::Trim removes only blanks and tabs.
 */
#include "base/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SplitLinesTest, EveryLineEndCountsOnce) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* name;
        std::string text;
        Lines lines;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF", "a\nb", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"empty lines kept", "\r\n\r\nx", {"", "", "x"}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base::SplitLines(c.text), c.lines) << c.name;
}

TEST(TrimTest, DropsBlanksAndTabsAtBothEndsOnly) {
    EXPECT_EQ(base::Trim(" \t a b \t "), "a b");
    EXPECT_EQ(base::Trim(" \t "), "");
    // CR and LF are not blanks for Trim, so this text comes back unchanged.
    EXPECT_EQ(base::Trim("\r\na\n"), "\r\na\n");
}

}  // namespace
