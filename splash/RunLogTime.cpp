/*
 * Builds the log's time texts from platform::Now and the platform's date and time formatting.
 */
#include "RunLogTime.h"

#include "platform/datetime.h"

std::string NowDateTimeText() {
    const platform::LocalDateTime now = platform::Now();
    return platform::FormatShortDate(now) + " " + platform::FormatLongTime(now);
}

std::string NowTimeText() {
    return platform::FormatLongTime(platform::Now());
}
