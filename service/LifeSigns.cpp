#include "LifeSigns.h"

#include <ctime>
#include <exception>

#include "PingRequest.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/service_notify.h"
#include "texts/life_sign_words.h"

namespace {

// Pings of the same kind at most once a minute: a push monitor needs no more, and a check every
// second (QCheck=1, or notifications) must not become a request every second.
constexpr std::uint64_t PingSpacingMilliseconds = 60 * 1000;

std::string SpanShown(std::int64_t seconds, const std::string& text) {
    return seconds > 0 ? text : std::string();
}

std::string TargetShown(const std::optional<PingTarget>& target) {
    return target ? target->display : std::string();
}

}  // namespace

LifeSigns::LifeSigns(Reporter reportProblem, PingReporter pingReport)
    : WallClock([] { return static_cast<std::int64_t>(std::time(nullptr)); }),
      Ticks(platform::TickCountMilliseconds),
      PingGet(HttpPing),
      reportProblem_(std::move(reportProblem)),
      pingReport_(std::move(pingReport)),
      problems_([this](const std::string& message) { reportProblem_(message); }) {}

LifeSigns::~LifeSigns() = default;

void LifeSigns::Start(int checkInterval, bool once) {
    once_ = once;
    statusPath_ = StatusFilePath();
    platform::RemoveStaleTemporaryFiles(statusPath_);
    const std::int64_t now = WallClock();
    if (auto stored = ReadStatusFile(statusPath_))
        status_ = std::move(*stored);
    if (status_.firstStart == 0 || status_.firstStart > now)
        status_.firstStart = now;
    status_.checkInterval = checkInterval;
    status_.paused = false;
    gap_.Restore(status_.lastChangeMail);
    heartbeat_.Restore(status_.lastMail.value_or(status_.firstStart));
    started_ = true;
    // Written at once: a folder the service may not write is reported at the start, and the
    // first start's time is kept even if the first check fails.
    Write();
    if (!once_) {
        watchdogMilliseconds_ = platform::WatchdogIntervalMilliseconds();
        platform::NotifyServiceManager("READY=1");
    }
}

void LifeSigns::ReadSettings() {
    settings_ = ReadLifeSignSettings();
    problems_.Update(settings_.problems);
    status_.changeHeldUntil.reset();
}

bool LifeSigns::HoldsChangeMail() {
    const std::int64_t now = WallClock();
    if (once_ || !gap_.Holds(now, settings_.mailGapSeconds))
        return false;
    status_.changeHeldUntil = gap_.EndsAt(settings_.mailGapSeconds);
    return true;
}

std::int64_t LifeSigns::HeldForSeconds() const {
    return status_.changeHeldUntil ? *status_.changeHeldUntil - WallClock() : 0;
}

void LifeSigns::ChangeMailAccepted(const std::vector<std::string>& refused) {
    const std::int64_t now = WallClock();
    gap_.ChangeMailAccepted(now);
    status_.lastChangeMail = now;
    status_.changeHeldUntil.reset();
    MailAccepted(Say(LifeSignWords::ChangeMailKind), refused);
}

bool LifeSigns::HeartbeatDue() {
    return heartbeat_.Due(WallClock(), settings_.heartbeatSeconds);
}

void LifeSigns::HeartbeatAccepted(const std::vector<std::string>& refused) {
    MailAccepted(Say(LifeSignWords::HeartbeatMailKind), refused);
}

void LifeSigns::MailAccepted(const std::string& kind, const std::vector<std::string>& refused) {
    const std::int64_t now = WallClock();
    heartbeat_.MailAccepted(now);
    status_.lastMail = now;
    status_.lastMailKind = kind;
    status_.refusedRecipients = refused;
    // At once: a kill before the end of the check must not make the next start mail again
    // early.
    Write();
}

void LifeSigns::CheckDone(bool good, const std::string& problem, std::uint64_t snapshotFiles,
                          const std::string& notifications) {
    status_.lastCheck = WallClock();
    status_.lastCheckGood = good;
    status_.lastCheckProblem = problem;
    status_.snapshotFiles = snapshotFiles;
    status_.notifications = notifications;
    status_.heartbeat = SpanShown(settings_.heartbeatSeconds, settings_.heartbeatText);
    status_.mailGap = SpanShown(settings_.mailGapSeconds, settings_.mailGapText);
    status_.pingUrl = TargetShown(settings_.ping);
    status_.pingFailUrl = TargetShown(settings_.failPing);
    status_.settingProblems = settings_.problems;
    status_.settingProblems.insert(status_.settingProblems.end(), mailSettingProblems_.begin(),
                                   mailSettingProblems_.end());
    Write();
    ReportPings();
    if (started_)
        Ping(good);
}

void LifeSigns::CheckFailed(const std::string& error) {
    if (!started_)
        return;
    const std::int64_t now = WallClock();
    status_.lastCheck = now;
    status_.lastCheckGood = false;
    status_.lastCheckProblem = error;
    status_.lastError = now;
    status_.lastErrorText = error;
    try {
        Write();
    } catch (const std::exception&) {
        // The error that ends the service is told by its caller; a status that cannot be
        // written (the same full disk, say) must not replace it.
    }
    if (settings_.failPing) {
        ThePinger().SendAndWait(*settings_.failPing);
        ReportPings();
        lastPingGood_ = false;
        lastPingAt_ = Ticks();
    }
}

void LifeSigns::Ping(bool good) {
    const std::optional<PingTarget>& target = good ? settings_.ping : settings_.failPing;
    if (!target)
        return;
    const std::uint64_t now = Ticks();
    if (lastPingGood_ == good && now - lastPingAt_ < PingSpacingMilliseconds)
        return;
    ThePinger().Send(*target);
    lastPingGood_ = good;
    lastPingAt_ = now;
}

void LifeSigns::Paused() {
    Alive();
    if (status_.paused || !started_)
        return;
    status_.paused = true;
    Write();
}

void LifeSigns::Resumed() {
    if (!status_.paused)
        return;
    status_.paused = false;
    Write();
}

void LifeSigns::Alive() {
    if (watchdogMilliseconds_ == 0)
        return;
    const std::uint64_t now = Ticks();
    if (lastAlive_ && now - *lastAlive_ < watchdogMilliseconds_ / 4)
        return;
    lastAlive_ = now;
    platform::NotifyServiceManager("WATCHDOG=1");
}

void LifeSigns::Stopping() {
    if (!once_)
        platform::NotifyServiceManager("STOPPING=1");
}

Pinger& LifeSigns::ThePinger() {
    // Made when the first ping is due: an installation without pings runs no thread for them.
    if (!pinger_)
        pinger_ = std::make_unique<Pinger>(PingGet, WallClock);
    return *pinger_;
}

void LifeSigns::ReportPings() {
    if (!pinger_)
        return;
    for (const Pinger::Failure& failure : pinger_->TakeFailures())
        pingReport_(failure.message, failure.everyone);
}

void LifeSigns::FinishPings() {
    if (pinger_)
        pinger_->Drain();
    ReportPings();
}

std::uint32_t LifeSigns::AliveTickMilliseconds() const {
    return static_cast<std::uint32_t>(watchdogMilliseconds_ / 4);
}

void LifeSigns::Write() {
    // A check run without Start (the unit's own tests) has no status file to keep.
    if (!started_)
        return;
    status_.updated = WallClock();
    WriteStatusFile(statusPath_, status_);
}
