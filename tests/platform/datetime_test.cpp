/*
 * Checks the German short date and long time formats, including the zero padding of a one-digit
 * day, month and hour. It is skipped unless LANG starts with de_DE.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A prefix match, so both "de_DE" and "de_DE.UTF-8" count.
bool RunsWithGermanSettings() {
    const char* lang = std::getenv("LANG");
    return lang && std::string(lang).rfind("de_DE", 0) == 0;
}

TEST(DateTimeTest, GermanSettingsGiveGermanShortDateAndLongTime) {
    if (!RunsWithGermanSettings())
        GTEST_SKIP() << "the suite runs with LANG=de_DE.UTF-8";
    platform::LocalDateTime when;
    when.year = 2011;
    when.month = 8;
    when.day = 16;
    when.hour = 13;
    when.minute = 55;
    when.second = 35;
    EXPECT_EQ(platform::FormatShortDate(when), "16.08.2011");
    EXPECT_EQ(platform::FormatLongTime(when), "13:55:35");
    // Only hour, day and month change here, so the zero padding is seen on its own.
    when.hour = 7;
    when.day = 1;
    when.month = 2;
    EXPECT_EQ(platform::FormatShortDate(when), "01.02.2011");
    EXPECT_EQ(platform::FormatLongTime(when), "07:55:35");
}

}  // namespace
