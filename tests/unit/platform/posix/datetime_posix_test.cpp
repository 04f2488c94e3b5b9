/*
 * Checks that FormatShortDate writes day.month.year with the day and month padded to two digits.
 * The test is skipped unless LANG starts with de_DE.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/datetime.h"

namespace {

TEST(GermanDateTest, ShortDateHasTwoDigitDayAndMonth) {
    const char* lang = std::getenv("LANG");
    if (!lang || std::string(lang).rfind("de_DE", 0) != 0)
        GTEST_SKIP() << "the suite runs with LANG=de_DE.UTF-8";
    platform::LocalDateTime when;
    when.year = 2011;
    when.month = 2;
    when.day = 1;
    // 1 February gives "01.02.2011": day first, with the zeros kept.
    EXPECT_EQ(platform::FormatShortDate(when), "01.02.2011");
    when.month = 8;
    when.day = 16;
    EXPECT_EQ(platform::FormatShortDate(when), "16.08.2011");
}

}  // namespace
