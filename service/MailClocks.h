// The two clocks of the mail path, in seconds of the wall clock (they outlive the process: their
// times are kept in the status file beside the snapshot, so a restart neither resets them nor
// sends early). A clock set back by the system is taken as it is: the clocks start over from the
// new time rather than wait for the old one.
#pragma once

#include <cstdint>
#include <optional>

// MailGap: after a change mail, the next one waits until the gap has passed. The first change
// after a quiet time goes at once. A heartbeat mail is no change mail and starts no gap.
class MailGap {
  public:
    void ChangeMailAccepted(std::int64_t at) { lastChangeMail_ = at; }
    void Restore(std::optional<std::int64_t> lastChangeMail) { lastChangeMail_ = lastChangeMail; }
    // True while a change mail must wait; gapSeconds 0 never holds one back.
    bool Holds(std::int64_t now, std::int64_t gapSeconds) const;
    // When the held mail may go (meaningful while Holds).
    std::int64_t EndsAt(std::int64_t gapSeconds) const;

  private:
    std::optional<std::int64_t> lastChangeMail_;
};

// Heartbeat: a "still watching" mail when no change or heartbeat mail was accepted for the span.
// Before the first mail it counts from the installation's first start.
class HeartbeatClock {
  public:
    void MailAccepted(std::int64_t at) { lastMail_ = at; }
    void Restore(std::int64_t lastMailOrFirstStart) { lastMail_ = lastMailOrFirstStart; }
    std::int64_t CountsFrom() const { return lastMail_; }
    // spanSeconds 0 is off. A clock set back moves the start to now.
    bool Due(std::int64_t now, std::int64_t spanSeconds);

  private:
    std::int64_t lastMail_ = 0;
};
