// inotify's own limits: the queue of unread events and the number of watched folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
        const platform::WatchRefusal& refusal = watch->Refusal();
        if (c.active) {
            EXPECT_EQ(refusal.reason, platform::ChangeWatchRefusal::None) << c.name;
            continue;
        }
        EXPECT_EQ(refusal.reason, platform::ChangeWatchRefusal::LimitReached) << c.name;
        EXPECT_EQ(refusal.facts.subject, "fs.inotify.max_user_watches") << c.name;
        EXPECT_EQ(refusal.facts.details,
                  (std::vector<std::string>{std::to_string(c.limit), std::to_string(c.limit * 2)}))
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
    EXPECT_EQ(watch->Refusal().reason, platform::ChangeWatchRefusal::LimitReached);
    EXPECT_EQ(watch->Refusal().facts.subject, "fs.inotify.max_user_watches");
}

// inotify follows inodes: whatever puts another folder at the watched path must move the
// watches there. Each step is followed by a look at the notifications, as the service takes
// them between steps too; a file made afterwards at the path must then be notified, and one in
// the folder that was replaced no longer.
TEST(ChangeWatchPosixTest, NotificationsFollowTheWatchedPathWhateverReplacesIt) {
    struct Case {
        const char* name;
        const char* watched;  // below the root
        std::vector<std::function<void(const fs::path&)>> steps;
        const char* replaced;  // the folder that was watched before, below the root
    };
    const auto relink = [](const char* target) {
        return [target](const fs::path& root) {
            // As ln -sfn does it: a new link renamed over the old one.
            fs::create_directory_symlink(root / target, root / "q.neu");
            fs::rename(root / "q.neu", root / "q");
        };
    };
    const Case cases[] = {
        {"link re-pointed", "q", {relink("b")}, "a"},
        {"link replaced by a folder",
         "q",
         {[](const fs::path& root) { fs::remove(root / "q"); },
          [](const fs::path& root) { fs::create_directory(root / "q"); }},
         "a"},
        {"folder replaced by a link",
         "a",
         {[](const fs::path& root) { fs::rename(root / "a", root / "a.alt"); },
          [](const fs::path& root) { fs::create_directory_symlink(root / "b", root / "a"); }},
         "a.alt"},
        {"parent renamed and the path made anew",
         "p/q",
         {[](const fs::path& root) { fs::rename(root / "p", root / "p.alt"); },
          [](const fs::path& root) { fs::create_directories(root / "p" / "q"); }},
         "p.alt/q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder root;
        for (const char* folder : {"a", "b", "p/q"}) {
            fs::create_directories(root.Path() / folder);
        }
        fs::create_directory_symlink(root.Path() / "a", root.Path() / "q");
        const auto watch = platform::WatchChanges(root.File(c.watched));
        for (const auto& step : c.steps) {
            step(root.Path());
            watch->TakeChanges();
        }
        root.Write(std::string(c.replaced) + "/alt.txt", "x");
        EXPECT_FALSE(watch->TakeChanges()) << "the replaced folder is still watched";
        root.Write(std::string(c.watched) + "/neu.txt", "x");
        EXPECT_TRUE(watch->TakeChanges());
    }
}

// A folder renamed inside the tree costs what it moved (its own watches given up and set
// again), not a look at every watch of the tree: the same for a small and a large tree.
TEST(ChangeWatchPosixTest, RenameCostsWhatItMovedWhateverTheTreeHolds) {
    const auto stepsPerRenameIn = [](int folders) {
        const TempFolder root;
        for (int index = 0; index < folders; ++index) {
            fs::create_directories(root.Path() / "q" / ("d" + std::to_string(index)));
        }
        fs::create_directories(root.Path() / "q" / "m" / "unten");
        const auto watch = platform::WatchChanges(root.File("q"));
        const std::uint64_t before = watch->BookkeepingSteps();
        constexpr int Renames = 10;
        for (int index = 0; index < Renames; ++index) {
            const bool forth = index % 2 == 0;
            fs::rename(root.Path() / "q" / (forth ? "m" : "n"),
                       root.Path() / "q" / (forth ? "n" : "m"));
            EXPECT_TRUE(watch->TakeChanges());
        }
        root.Write("q/m/unten/eicar.com", "x");
        EXPECT_TRUE(watch->TakeChanges()) << "watched under its new name";
        return (watch->BookkeepingSteps() - before) / Renames;
    };
    const std::uint64_t small = stepsPerRenameIn(10);
    const std::uint64_t large = stepsPerRenameIn(2000);
    EXPECT_GT(small, 0u);
    EXPECT_EQ(large, small);
}

}  // namespace
