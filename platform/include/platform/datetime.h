// Local date and time, formatted as the user's regional settings say.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace platform {

struct LocalDateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

LocalDateTime Now();

// A moment in local time as a mail's Date header states it: the time, its weekday (0 Sunday) and
// how far local time is ahead of UTC, in minutes (negative west of Greenwich). Thread-safe.
struct ZonedDateTime {
    LocalDateTime local;
    int weekday = 0;
    int utcOffsetMinutes = 0;
};
// std::nullopt for a moment the system cannot convert (outside its calendar).
std::optional<ZonedDateTime> LocalTimeAt(std::time_t when);

// Win32: GetDateFormatW(DATE_SHORTDATE) / GetTimeFormatW(0) of LOCALE_USER_DEFAULT.
// POSIX: nl_langinfo(D_FMT) / nl_langinfo(T_FMT) of the environment's locale.
std::string FormatShortDate(const LocalDateTime& when);
std::string FormatLongTime(const LocalDateTime& when);

}  // namespace platform
