// Local date and time in the formats of the user's regional settings.
#include "platform/datetime.h"

#include <windows.h>

#include "platform/files.h"
#include "win32_support.h"

namespace platform {
namespace {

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
std::string Format(FormatFunction format, const LocalDateTime& when, const char* what) {
    const SYSTEMTIME time = ToSystemTime(when);
    const int length = format(&time, nullptr, 0);
    if (length > 0) {
        std::wstring text(static_cast<std::size_t>(length), L'\0');
        if (format(&time, text.data(), length) > 0) {
            text.resize(static_cast<std::size_t>(length - 1));  // without the terminating zero
            return win32::Narrow(text);
        }
    }
    win32::ThrowSystemError(what, GetLastError());
}

}  // namespace

LocalDateTime Now() {
    SYSTEMTIME time{};
    GetLocalTime(&time);
    return LocalDateTime{time.wYear,   time.wMonth,  time.wDay,         time.wHour,
                         time.wMinute, time.wSecond, time.wMilliseconds};
}

std::string FormatShortDate(const LocalDateTime& when) {
    return Format(
        [](const SYSTEMTIME* time, wchar_t* buffer, int size) {
            return GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, time, nullptr, buffer, size);
        },
        when, "Datum nicht formatierbar");
}

std::string FormatLongTime(const LocalDateTime& when) {
    return Format(
        [](const SYSTEMTIME* time, wchar_t* buffer, int size) {
            return GetTimeFormatW(LOCALE_USER_DEFAULT, 0, time, nullptr, buffer, size);
        },
        when, "Uhrzeit nicht formatierbar");
}

}  // namespace platform
