// Dates and times in the formats of the environment's locale (LANG / LC_ALL / LC_TIME).
// The locale is opened as a locale object of its own rather than installed with setlocale():
// switching the whole process to, say, de_DE would also switch LC_NUMERIC and change how every
// other part of the program prints and parses numbers.
#include "platform/datetime.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>

namespace platform {
namespace {

locale_t EnvironmentLocale() {
    static const locale_t locale = [] {
        locale_t fromEnvironment = newlocale(LC_ALL_MASK, "", locale_t{});
        // An unknown locale name in the environment falls back to the C formats.
        return fromEnvironment ? fromEnvironment : newlocale(LC_ALL_MASK, "C", locale_t{});
    }();
    return locale;
}

std::string Format(const LocalDateTime& when, nl_item formatItem) {
    std::tm parts{};
    parts.tm_year = when.year - 1900;
    parts.tm_mon = when.month - 1;
    parts.tm_mday = when.day;
    parts.tm_hour = when.hour;
    parts.tm_min = when.minute;
    parts.tm_sec = when.second;
    parts.tm_isdst = -1;
    std::tm normalised = parts;
    if (timegm(&normalised) != -1)
        parts.tm_wday = normalised.tm_wday;  // for formats with %a
    parts.tm_yday = normalised.tm_yday;
    const locale_t locale = EnvironmentLocale();
    char buffer[256];
    const std::size_t length =
        strftime_l(buffer, sizeof buffer, nl_langinfo_l(formatItem, locale), &parts, locale);
    return std::string(buffer, length);
}

LocalDateTime FromParts(const std::tm& parts, int millisecond) {
    return LocalDateTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                         parts.tm_min,         parts.tm_sec,     millisecond};
}

}  // namespace

LocalDateTime Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm parts{};
    localtime_r(&now.tv_sec, &parts);
    return FromParts(parts, static_cast<int>(now.tv_nsec / 1000000));
}

std::optional<ZonedDateTime> LocalTimeAt(std::time_t when) {
    // localtime_r need not look at TZ again once it has read it; a changed zone (a test, an
    // administrator's TZ for the service) must count.
    tzset();
    std::tm parts{};
    if (localtime_r(&when, &parts) == nullptr)
        return std::nullopt;
    return ZonedDateTime{FromParts(parts, 0), parts.tm_wday,
                         static_cast<int>(parts.tm_gmtoff / 60)};
}

std::string FormatShortDate(const LocalDateTime& when) {
    return Format(when, D_FMT);
}

std::string FormatLongTime(const LocalDateTime& when) {
    return Format(when, T_FMT);
}

}  // namespace platform
