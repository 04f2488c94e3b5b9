#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace {

bool RunsWithGermanSettings() {
    const char* lang = std::getenv("LANG");
    return lang && std::string(lang).rfind("de_DE", 0) == 0;
}

platform::LocalDateTime August16At(int hour) {
    platform::LocalDateTime when;
    when.year = 2011;
    when.month = 8;
    when.day = 16;
    when.hour = hour;
    when.minute = 55;
    when.second = 35;
    return when;
}

// Day, month and year with dots, time with colons. Whether a day or month below ten gets a
// leading zero is the locale data's choice (glibc writes 16.08.2011, Wine 16.8.2011).
TEST(DateTimeTest, GermanSettingsGiveGermanDateAndTimeOrder) {
    if (!RunsWithGermanSettings())
        GTEST_SKIP() << "the suite runs with LANG=de_DE.UTF-8";
    EXPECT_TRUE(
        std::regex_match(platform::FormatShortDate(August16At(13)), std::regex(R"(16\.0?8\.2011)")))
        << platform::FormatShortDate(August16At(13));
    EXPECT_EQ(platform::FormatLongTime(August16At(13)), "13:55:35");
    EXPECT_EQ(platform::FormatLongTime(August16At(7)), "07:55:35");
}

}  // namespace
