// The system's change notifications for a folder tree (inotify on Linux, ReadDirectoryChangesW on
// Windows). They only say "something in the tree changed, look now": what changed is found by
// listing the tree, so a lost or merged notification never loses a change, it only delays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/failure.h"

namespace platform {

// A kernel object a thread can sleep on: a descriptor on POSIX, an event handle on Windows.
// Owned by whoever handed it out; -1 means "nothing to wait on".
struct WaitHandle {
    std::intptr_t native = -1;
};

struct ChangeWatchOptions {
    // Stands in for the system's limit of watched folders (0: only the system's own). The limit
    // cannot be lowered for one process without changing it for the whole machine, so the tests
    // of what happens at the limit set it here.
    std::size_t watchLimit = 0;
};

// Why the system gives no notifications for a tree.
enum class ChangeWatchRefusal {
    None,             // the watch is active
    LimitReached,     // POSIX: subject: the sysctl setting; details: its limit, the value to raise
                      // it to
    NotifierFailed,   // POSIX: inotify itself refused (no memory, ...); code and systemText
    NoNotifications,  // Win32: the file system or share has none; code and systemText
    EventFailed,      // Win32: no event to wait on; code and systemText
};

struct WatchRefusal {
    ChangeWatchRefusal reason = ChangeWatchRefusal::None;
    Facts facts;
};

class ChangeWatch {
  public:
    virtual ~ChangeWatch() = default;

    // The folder as it was given.
    virtual const std::string& Folder() const = 0;

    // Signalled while notifications wait to be taken; an inactive watch has none.
    virtual WaitHandle Handle() const = 0;

    // Takes every waiting notification without blocking; true when any of them may mean a
    // changed tree (a lost notification, as after a queue overflow, counts as one). Folders that
    // appeared are watched from now on, a removed or replaced top folder is watched again.
    virtual bool TakeChanges() = 0;

    // Blocks up to the given time until a notification waits; true when one does. For callers
    // that have nothing else to wait on; the service waits on Handle together with its requests.
    virtual bool WaitForChange(std::uint32_t milliseconds) const = 0;

    // False once the system refused notifications for this tree (watch limit reached, a file
    // system or share without them); the owner then has only its timed checks.
    virtual bool Active() const = 0;
    // Why the watch is inactive: for the administrator, who is told the limit and how to raise
    // it (texts/change_watch_failures.h words it). Reason None while active.
    virtual const WatchRefusal& Refusal() const = 0;

    // How many watched folders the bookkeeping has touched so far (set, moved, given up): work
    // counted, not timed, for the tests and benchmarks that hold a rename to the cost of what it
    // moved. A watch with one handle for the whole tree touches none.
    virtual std::uint64_t BookkeepingSteps() const { return 0; }
};

// Starts watching every folder of the tree below folder (names of files and folders: made,
// removed, renamed). A folder that does not exist yet is watched from its nearest existing
// parent until it appears. Never throws for a watch the system refuses: the watch is then
// inactive and says why.
std::unique_ptr<ChangeWatch> WatchChanges(const std::string& folder,
                                          const ChangeWatchOptions& options = {});

}  // namespace platform
