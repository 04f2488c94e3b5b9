#include "MailClocks.h"

bool MailGap::Holds(std::int64_t now, std::int64_t gapSeconds) const {
    if (gapSeconds <= 0 || !lastChangeMail_)
        return false;
    // Before the last mail: the system clock went back; holding on to the old time could keep an
    // alarm back for as long as the clock jumped.
    return now >= *lastChangeMail_ && now < *lastChangeMail_ + gapSeconds;
}

std::int64_t MailGap::EndsAt(std::int64_t gapSeconds) const {
    return lastChangeMail_.value_or(0) + gapSeconds;
}

bool HeartbeatClock::Due(std::int64_t now, std::int64_t spanSeconds) {
    if (now < lastMail_)
        lastMail_ = now;
    return spanSeconds > 0 && now - lastMail_ >= spanSeconds;
}
