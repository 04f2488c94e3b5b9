// The debounce of change notifications: when a burst of them starts the next check.
#pragma once

#include <cstdint>

// When change notifications start the check: once the tree has been quiet for about a second,
// and at the latest about three seconds after the first of them, so that a scanner moving
// hundreds of files gives one mail or two, not one per file. Times are in milliseconds of a
// monotonic clock.
class ChangeBurst {
  public:
    static constexpr std::uint64_t QuietMilliseconds = 1000;
    static constexpr std::uint64_t LongestMilliseconds = 3000;

    void Notice(std::uint64_t now);
    // A change that waited while the service was paused: checked without waiting for quiet.
    void CheckAt(std::uint64_t now);
    bool Pending() const { return pending_; }
    std::uint64_t DueAt() const { return due_; }
    bool Due(std::uint64_t now) const { return pending_ && now >= due_; }
    void Clear() { pending_ = false; }

  private:
    bool pending_ = false;
    std::uint64_t first_ = 0;
    std::uint64_t due_ = 0;
};
