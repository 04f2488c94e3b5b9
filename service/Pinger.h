// The dead-man pings: a GET of PingUrl after a good check, of PingFailUrl after a failed one,
// off the loop's path. A ping never stops or delays a check: it runs on a thread of its own with
// a short timeout, a newer ping replaces one still waiting, and a stop does not wait for one in
// flight (it is cut off within a quarter of a second). Only the fail ping of a check that ends
// the service is sent while the service waits, within that short timeout, since that ping
// matters most.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LifeSignSettings.h"

class Pinger {
  public:
    // The request: throws on every failure, returns the HTTP status; abortRequested is asked at
    // least every quarter of a second while it waits.
    using Get = std::function<int(const std::string& url, int timeoutMilliseconds,
                                  const std::function<bool()>& abortRequested)>;
    // A failed ping, in German, naming the target by scheme and host only. everyone: also for the
    // event log / syslog (at most once a day), else for the debug log alone.
    struct Failure {
        std::string message;
        bool everyone = false;
    };
    // The clock for "once a day", seconds.
    using WallClock = std::function<std::int64_t()>;

    static constexpr int TimeoutMilliseconds = 5000;
    static constexpr std::int64_t EventReportSeconds = 24 * 60 * 60;

    Pinger(Get get, WallClock wallClock);
    ~Pinger();
    Pinger(const Pinger&) = delete;
    Pinger& operator=(const Pinger&) = delete;

    // Hands the ping to the thread and returns at once.
    void Send(const PingTarget& target);
    // Sends on the caller's thread within the timeout; a ping waiting for the thread is dropped
    // (it is older news).
    void SendAndWait(const PingTarget& target);
    // Waits until the thread has nothing left to do (tests, and the end of "--once").
    void Drain();
    // The failures since the last call, for the caller's thread to tell: the debug log and the
    // installation's paths belong to the service thread.
    std::vector<Failure> TakeFailures();

  private:
    void Run();
    void Fetch(const PingTarget& target, const std::function<bool()>& abortRequested);

    Get get_;
    std::vector<Failure> failures_;  // guarded by mutex_
    WallClock wallClock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<PingTarget> waiting_;
    bool busy_ = false;
    bool stopping_ = false;
    std::optional<std::int64_t> lastEventReport_;  // guarded by mutex_
    std::thread thread_;
};
