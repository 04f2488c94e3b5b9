// inotify's own limits: the queue of unread events and the number of watched folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempFolder.h"
#include "platform/change_watch.h"

namespace {

namespace fs = std::filesystem;

long QueuedEventsLimit() {
    std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
    long value = 0;
    return in >> value ? value : 0;
}

// More events than the kernel queues are made before any is read, then a folder whose creation
// is lost with the rest: the overflow counts as a change, and the folder is watched after it.
TEST(ChangeWatchPosixTest, QueueOverflowIsAChangeAndNewFoldersAreWatchedAfterIt) {
    const long limit = QueuedEventsLimit();
    if (limit <= 0 || limit > 200000) {
        GTEST_SKIP() << "max_queued_events " << limit << " is too large to overflow here";
    }
    const TempFolder root;
    fs::create_directories(root.Path() / "q");
    const auto watch = platform::WatchChanges(root.File("q"));
    for (long index = 0; index <= limit; ++index) {
        std::ofstream(root.Path() / "q" / ("f" + std::to_string(index)));
    }
    fs::create_directories(root.Path() / "q" / "made-during-the-flood");
    EXPECT_TRUE(watch->TakeChanges());
    EXPECT_FALSE(watch->TakeChanges()) << "all taken";
    std::ofstream(root.Path() / "q" / "made-during-the-flood" / "eicar.com");
    EXPECT_TRUE(watch->TakeChanges());
}

// Its watches would follow it and report from outside the tree. (Windows' subtree watch does
// not follow a folder out; Wine's emulation of it does, so the case is inotify's alone.)
TEST(ChangeWatchPosixTest, FolderMovedOutOfTheTreeIsNoLongerWatched) {
    const TempFolder root;
    fs::create_directories(root.Path() / "q" / "sub");
    const auto watch = platform::WatchChanges(root.File("q"));
    fs::rename(root.Path() / "q" / "sub", root.Path() / "elsewhere");
    // inotify queues its events before the call that caused them returns.
    EXPECT_TRUE(watch->TakeChanges());
    root.Write("elsewhere/unrelated.txt", "x");
    EXPECT_FALSE(watch->TakeChanges());
}

struct LimitCase {
    const char* name;
    std::size_t limit;
    int folders;  // below the top folder
    bool active;
};

TEST(ChangeWatchPosixTest, WatchLimitSwitchesTheWholeWatchOffAndSaysHowToRaiseIt) {
    const LimitCase cases[] = {
        {"room for all", 3, 2, true},
        {"one folder too many", 2, 2, false},
        {"not even the top folder", 1, 1, false},
    };
    for (const LimitCase& c : cases) {
        const TempFolder root;
        for (int index = 0; index < c.folders; ++index) {
            fs::create_directories(root.Path() / "q" / ("sub" + std::to_string(index)));
        }
        const auto watch = platform::WatchChanges(root.File("q"), {c.limit});
        EXPECT_EQ(watch->Active(), c.active) << c.name;
        EXPECT_EQ(watch->Handle().native >= 0, c.active) << c.name;
        if (c.active) {
            EXPECT_TRUE(watch->InactiveReason().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(watch->InactiveReason(),
                  "die Grenze fs.inotify.max_user_watches (" + std::to_string(c.limit) +
                      ") ist erreicht; erhöhen mit \"sysctl -w fs.inotify.max_user_watches=" +
                      std::to_string(c.limit * 2) +
                      "\" und dauerhaft mit einer Zeile \"fs.inotify.max_user_watches=" +
                      std::to_string(c.limit * 2) + "\" in /etc/sysctl.d/")
            << c.name;
        root.Write("q/eicar.com", "x");
        EXPECT_FALSE(watch->TakeChanges()) << c.name;
        EXPECT_FALSE(watch->WaitForChange(0)) << c.name;
    }
}

// Reached later, by a folder made while the service runs: the same.
TEST(ChangeWatchPosixTest, WatchLimitReachedByANewFolder) {
    const TempFolder root;
    fs::create_directories(root.Path() / "q");
    const auto watch = platform::WatchChanges(root.File("q"), {1});
    ASSERT_TRUE(watch->Active());
    fs::create_directories(root.Path() / "q" / "new");
    EXPECT_TRUE(watch->TakeChanges()) << "the folder itself is a notified change";
    EXPECT_FALSE(watch->Active());
    EXPECT_NE(watch->InactiveReason().find("max_user_watches"), std::string::npos);
}

}  // namespace
