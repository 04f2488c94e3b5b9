// Local date and time, formatted as the user's regional settings say.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "platform/files.h"

namespace platform {

enum class DateTimeAttempt {
    FormatDate,  // the short date of the user's regional settings
    FormatTime,  // the long time of the user's regional settings
};

// Formatting failed: Attempt() and the system's code and text.
class DateTimeError : public SystemError {
  public:
    DateTimeError(DateTimeAttempt attempt, Facts facts);
    DateTimeAttempt Attempt() const { return attempt_; }

  private:
    DateTimeAttempt attempt_;
};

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
// Win32 throws DateTimeError when the system cannot format the moment.
std::string FormatShortDate(const LocalDateTime& when);
std::string FormatLongTime(const LocalDateTime& when);

}  // namespace platform
