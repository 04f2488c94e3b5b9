/*
 * Runs pings on one worker thread fed through a single slot, waiting_, guarded by mutex_. Send
 * fills the slot; Run takes it, fetches outside the lock and wakes Drain when done. SendAndWait
 * clears the slot and fetches on the caller's thread, and TakeFailures hands over what Fetch
 * recorded.
 */
#include "Pinger.h"
#include "texts/failure_words.h"
#include "texts/life_sign_words.h"

#include <exception>
#include <utility>

Pinger::Pinger(Get get, WallClock wallClock)
    : get_(std::move(get)), wallClock_(std::move(wallClock)) {
    // Started in the body, after every member is set, since Run uses them at once.
    thread_ = std::thread([this] { Run(); });
}

Pinger::~Pinger() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // stopping_ ends Run's wait and is also what the running fetch's abort check returns.
        waiting_.reset();
    }
    wake_.notify_all();
    thread_.join();
}

void Pinger::Send(const PingTarget& target) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = target;
    }
    wake_.notify_all();
}

void Pinger::SendAndWait(const PingTarget& target) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.reset();
    }
    Fetch(target, [] { return false; });
}

void Pinger::Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns when the slot is empty and no fetch runs; Run notifies after clearing busy_.
    wake_.wait(lock, [this] { return stopping_ || (!waiting_ && !busy_); });
}

void Pinger::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
        if (stopping_)
            return;
        // Copied before unlocking, so a Send during the fetch refills the slot instead of changing
        // this target.
        const PingTarget target = *waiting_;
        waiting_.reset();
        busy_ = true;
        lock.unlock();
        Fetch(target, [this] {
            const std::lock_guard<std::mutex> guard(mutex_);
            return stopping_;
        });
        lock.lock();
        busy_ = false;
        wake_.notify_all();
    }
}

void Pinger::Fetch(const PingTarget& target, const std::function<bool()>& abortRequested) {
    std::string failure;
    try {
        const int status = get_(target.url, TimeoutMilliseconds, abortRequested);
        if (status >= 200 && status < 300)
            return;
        failure = Say(LifeSignWords::PingStatus, std::to_string(status));
    } catch (const std::exception& error) {
        // A request cut off by the stop is not recorded as a failure.
        if (abortRequested())
            return;  // the stop cut it off; nothing failed
        failure = SayFailure(error);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::int64_t now = wallClock_();
    bool everyone = false;
    // everyone is true for the first failure, again once a day has passed, or when the clock went
    // back: a report at 1000 makes the next failure at 87400 or later go to everyone.
    if (!lastEventReport_ || now - *lastEventReport_ >= EventReportSeconds ||
        now < *lastEventReport_) {
        lastEventReport_ = now;
        everyone = true;
    }
    failures_.push_back({Say(LifeSignWords::PingFailed, target.display, failure), everyone});
}

std::vector<Pinger::Failure> Pinger::TakeFailures() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(failures_, {});
}
