// Local date and time in the formats of the user's regional settings.
#include "platform/datetime.h"

#include <windows.h>

#include <climits>

#include "platform/files.h"
#include "win32_support.h"

namespace platform {
namespace {

// Each field is narrowed to WORD without a range check, and wDayOfWeek is left 0.
SYSTEMTIME ToSystemTime(const LocalDateTime& when) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(when.year);
    time.wMonth = static_cast<WORD>(when.month);
    time.wDay = static_cast<WORD>(when.day);
    time.wHour = static_cast<WORD>(when.hour);
    time.wMinute = static_cast<WORD>(when.minute);
    time.wSecond = static_cast<WORD>(when.second);
    time.wMilliseconds = static_cast<WORD>(when.millisecond);
    return time;
}

// Both format functions share the calling convention: ask for the length, then fill.
template <typename FormatFunction>
std::string Format(FormatFunction format, const LocalDateTime& when, DateTimeAttempt attempt) {
    const SYSTEMTIME time = ToSystemTime(when);
    // The first call returns the needed length including the terminating zero: a short date
    // "1/2/2024" gives 9. The second call fills those 9 units, and the resize keeps 8.
    const int length = format(&time, nullptr, 0);
    if (length > 0) {
        std::wstring text(static_cast<std::size_t>(length), L'\0');
        if (format(&time, text.data(), length) > 0) {
            text.resize(static_cast<std::size_t>(length - 1));  // without the terminating zero
            return win32::Narrow(text);
        }
    }
    // Reached when either call fails. GetLastError is read first, before anything else can
    // overwrite it.
    const int code = static_cast<int>(GetLastError());
    throw DateTimeError(attempt, SystemFacts(code));
}

LocalDateTime FromSystemTime(const SYSTEMTIME& time) {
    return LocalDateTime{time.wYear,   time.wMonth,  time.wDay,         time.wHour,
                         time.wMinute, time.wSecond, time.wMilliseconds};
}

// 100-nanosecond ticks since 1601, the unit in which two SYSTEMTIMEs can be subtracted.
std::optional<long long> Ticks(const SYSTEMTIME& time) {
    FILETIME fileTime{};
    if (!SystemTimeToFileTime(&time, &fileTime))
        return std::nullopt;
    // The high word is shifted into the top 32 bits and the low word is ORed below it.
    return static_cast<long long>(fileTime.dwHighDateTime) << 32 | fileTime.dwLowDateTime;
}

constexpr long long kTicksPerSecond = 10000000;
constexpr long long kTicksPerMinute = 60 * kTicksPerSecond;
// 1601-01-01 to 1970-01-01.
constexpr long long kUnixEpochTicks = 11644473600LL * kTicksPerSecond;

}  // namespace

std::optional<ZonedDateTime> LocalTimeAt(std::time_t when) {
    // Before 1970 or so far ahead that the ticks would overflow: no date a mail can carry.
    if (when < 0 || when > (LLONG_MAX - kUnixEpochTicks) / kTicksPerSecond)
        return std::nullopt;
    // The bound checked above keeps this product and sum within long long.
    const long long ticks = static_cast<long long>(when) * kTicksPerSecond + kUnixEpochTicks;
    const FILETIME fileTime{static_cast<DWORD>(ticks & 0xFFFFFFFF),
                            static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&fileTime, &universal) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return std::nullopt;
    // The local SYSTEMTIME is converted as if it were UTC, so its ticks minus the true UTC ticks
    // give the zone offset.
    const auto localTicks = Ticks(local);
    if (!localTicks)
        return std::nullopt;
    // The offset is in minutes, positive east of UTC: local time two hours ahead gives 120, and
    // local time five hours behind gives -300.
    return ZonedDateTime{FromSystemTime(local), local.wDayOfWeek,
                         static_cast<int>((*localTicks - ticks) / kTicksPerMinute)};
}

LocalDateTime Now() {
    SYSTEMTIME time{};
    GetLocalTime(&time);
    return FromSystemTime(time);
}

// Each lambda adapts a Windows format function to the pointer, buffer and size call that Format
// expects, using the user's regional settings.
std::string FormatShortDate(const LocalDateTime& when) {
    return Format(
        [](const SYSTEMTIME* time, wchar_t* buffer, int size) {
            return GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, time, nullptr, buffer, size);
        },
        when, DateTimeAttempt::FormatDate);
}

std::string FormatLongTime(const LocalDateTime& when) {
    return Format(
        [](const SYSTEMTIME* time, wchar_t* buffer, int size) {
            // Flags 0 use the user's full time format, seconds included where that format shows
            // them.
            return GetTimeFormatW(LOCALE_USER_DEFAULT, 0, time, nullptr, buffer, size);
        },
        when, DateTimeAttempt::FormatTime);
}

}  // namespace platform
