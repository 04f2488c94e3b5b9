/*
 * Checks base::Fill. %1 and %2 take the given details in any order and %% gives one '%'. A gap
 * without a detail, an unknown letter after '%' or a final lone '%' stays as written.
 */
#include "base/fill.h"

#include <gtest/gtest.h>

namespace {

TEST(FillTest, GapsTakeTheirDetailsAndOddGapsStay) {
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"Datei nicht lesbar: %1: %2", "Datei nicht lesbar: /q/a: Zugriff verweigert"},
        {"%2 vor %1", "Zugriff verweigert vor /q/a"},
        {"100 %% von %1", "100 % von /q/a"},
        {"%3 fehlt", "%3 fehlt"},
        {"%x und am Ende %", "%x und am Ende %"},
        {"ohne Lücke", "ohne Lücke"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base::Fill(c.pattern, {"/q/a", "Zugriff verweigert"}), c.text) << c.pattern;
}

// The first detail holds "%2" but is inserted only once and not scanned again, so the second gap
// alone takes "b".
TEST(FillTest, ADetailIsNeverReadAsAGap) {
    EXPECT_EQ(base::Fill("%1 und %2", {"%2", "b"}), "%2 und b");
}

}  // namespace
