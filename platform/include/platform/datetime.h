// Local date and time, formatted as the user's regional settings say.
#pragma once

#include <string>

namespace platform {

struct LocalDateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

LocalDateTime Now();

// Win32: GetDateFormatW(DATE_SHORTDATE) / GetTimeFormatW(0) of LOCALE_USER_DEFAULT.
// POSIX: nl_langinfo(D_FMT) / nl_langinfo(T_FMT) of the environment's locale.
std::string FormatShortDate(const LocalDateTime& when);
std::string FormatLongTime(const LocalDateTime& when);

}  // namespace platform
