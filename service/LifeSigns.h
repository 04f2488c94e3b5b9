// What the monitoring loop does so that silence means "nothing happened": the status file, the
// heartbeat mail's and the MailGap's clocks (kept in that file across restarts), the dead-man
// pings and the word to the service manager (ready, alive, stopping). The loop tells it what a
// check did; it decides what follows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LifeSignSettings.h"
#include "MailClocks.h"
#include "Pinger.h"
#include "StatusFile.h"

class LifeSigns {
  public:
    using Reporter = std::function<void(const std::string& message)>;
    // A failed ping; everyone: also for the event log / syslog (see Pinger::Failure).
    using PingReporter = std::function<void(const std::string& message, bool everyone)>;
    // reportProblem: a refused setting (event log / syslog and standard error).
    LifeSigns(Reporter reportProblem, PingReporter pingReport);
    ~LifeSigns();
    LifeSigns(const LifeSigns&) = delete;
    LifeSigns& operator=(const LifeSigns&) = delete;

    // Seams for the tests: the wall clock (seconds since 1970), the monotonic one (milliseconds)
    // and the ping's request.
    std::function<std::int64_t()> WallClock;
    std::function<std::uint64_t()> Ticks;
    Pinger::Get PingGet;

    // Once the installation's paths are read: the status file is read (or begun) and the
    // service manager hears that the service is ready. once: a single check ("--once"), which
    // sends every change at once whatever MailGap says, and tells no service manager anything.
    void Start(int checkInterval, bool once);
    // At every check, before anything else: the settings of this check.
    void ReadSettings();
    const LifeSignSettings& Settings() const { return settings_; }
    // The mail settings' problems that cost mail while the checks go on (a "To" entry left out,
    // a cut value): shown by the status beside the life signs' own.
    void MailSettingProblems(std::vector<std::string> problems) {
        mailSettingProblems_ = std::move(problems);
    }

    // A change was found: true when MailGap holds its mail back (the snapshot then stays as it
    // is, so the next check collects this change and whatever follows). HeldFor says how long.
    bool HoldsChangeMail();
    std::int64_t HeldForSeconds() const;
    // refused: the recipients that the server refused while it took the mail for the others.
    void ChangeMailAccepted(const std::vector<std::string>& refused);

    bool HeartbeatDue();
    void HeartbeatAccepted(const std::vector<std::string>& refused);
    // For the heartbeat mail's body.
    std::optional<std::int64_t> LastChangeMail() const { return status_.lastChangeMail; }

    // The end of a check that raised no error. good: settings complete and the whole tree read;
    // problem says otherwise. notifications: how changes are noticed, for the status.
    void CheckDone(bool good, const std::string& problem, std::uint64_t snapshotFiles,
                   const std::string& notifications);
    // A check that raised an error, which ends the service (or "--once"): the status keeps it,
    // and PingFailUrl is fetched before the caller goes on.
    void CheckFailed(const std::string& error);

    void Paused();
    void Resumed();
    // On every pass of the loop and while a mail waits on the server: the service manager's
    // watchdog hears of it (no more often than a quarter of its interval).
    void Alive();
    void Stopping();

    // Tells the pings that failed since the last call; on the caller's thread.
    void ReportPings();
    // Waits for the pings in flight and tells their failures ("--once" ends right after).
    void FinishPings();
    // How often a paused loop must still say Alive (0: no watchdog).
    std::uint32_t AliveTickMilliseconds() const;

  private:
    void Write();
    void Ping(bool good);
    void MailAccepted(const std::string& kind, const std::vector<std::string>& refused);

    Reporter reportProblem_;
    PingReporter pingReport_;
    Pinger& ThePinger();
    std::string statusPath_;
    ServiceStatusRecord status_;
    LifeSignSettings settings_;
    SettingProblemsReport problems_;
    std::vector<std::string> mailSettingProblems_;
    MailGap gap_;
    HeartbeatClock heartbeat_;
    bool once_ = false;
    bool started_ = false;
    std::uint64_t watchdogMilliseconds_ = 0;
    std::optional<std::uint64_t> lastAlive_;
    // The last ping: whether it was a good one, and when (Ticks).
    std::optional<bool> lastPingGood_;
    std::uint64_t lastPingAt_ = 0;
    std::unique_ptr<Pinger> pinger_;
};
