#include "platform/change_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Polls up to a deadline: notifications may come a little after the change that caused them.
bool Notified(platform::ChangeWatch& watch) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (watch.WaitForChange(100) && watch.TakeChanges()) {
            return true;
        }
    }
    return false;
}

// Takes what came, and whatever still trickles in for the same change.
void Drain(platform::ChangeWatch& watch) {
    while (watch.WaitForChange(300)) {
        watch.TakeChanges();
    }
}

// Wine's subtree watch covers a folder that was there before only once the folder has been
// opened, as the service's checks do when they list the tree; Windows covers it at once.
void OpenEveryFolder(const fs::path& top) {
    for (auto entry = fs::recursive_directory_iterator(top); entry != fs::end(entry); ++entry) {
    }
}

struct ChangeCase {
    const char* name;
    std::function<void(const TempFolder&)> before;  // done before the watch starts
    std::function<void(const TempFolder&)> change;
};

TEST(ChangeWatchTest, ChangesAnywhereInTheTreeAreNotified) {
    const ChangeCase cases[] = {
        {"new file", [](const TempFolder&) {},
         [](const TempFolder& root) { root.Write("q/eicar.com", "x"); }},
        {"file in a deep folder there before",
         [](const TempFolder& root) { fs::create_directories(root.Path() / "q" / "a" / "b"); },
         [](const TempFolder& root) { root.Write("q/a/b/eicar.com", "x"); }},
        {"removal", [](const TempFolder& root) { root.Write("q/a/old.exe", "x"); },
         [](const TempFolder& root) { fs::remove(root.Path() / "q" / "a" / "old.exe"); }},
        {"rename", [](const TempFolder& root) { root.Write("q/old.exe", "x"); },
         [](const TempFolder& root) {
             fs::rename(root.Path() / "q" / "old.exe", root.Path() / "q" / "new.exe");
         }},
        {"folder removed with its files",
         [](const TempFolder& root) { root.Write("q/a/old.exe", "x"); },
         [](const TempFolder& root) { fs::remove_all(root.Path() / "q" / "a"); }},
    };
    for (const ChangeCase& c : cases) {
        const TempFolder root;
        fs::create_directories(root.Path() / "q");
        c.before(root);
        const auto watch = platform::WatchChanges(root.File("q"));
        OpenEveryFolder(root.Path() / "q");
        ASSERT_TRUE(watch->Active()) << c.name << ": " << watch->Refusal().facts.systemText;
        EXPECT_EQ(watch->Refusal().reason, platform::ChangeWatchRefusal::None) << c.name;
        EXPECT_EQ(watch->Folder(), root.File("q")) << c.name;
        EXPECT_FALSE(watch->TakeChanges()) << c.name << ": nothing changed yet";
        c.change(root);
        EXPECT_TRUE(Notified(*watch)) << c.name;
    }
}

struct NewFolderCase {
    const char* name;
    std::function<void(const TempFolder&)> before;  // done before the watch starts
    std::function<void(const TempFolder&)> folderComes;
    const char* fileInIt;
};

TEST(ChangeWatchTest, FoldersThatComeAfterTheStartAreWatchedToo) {
    const NewFolderCase cases[] = {
        {"made", [](const TempFolder&) {},
         [](const TempFolder& root) {
             fs::create_directories(root.Path() / "q" / "new" / "deeper");
         },
         "q/new/deeper/eicar.com"},
        {"renamed",
         [](const TempFolder& root) { fs::create_directories(root.Path() / "q" / "old"); },
         [](const TempFolder& root) {
             fs::rename(root.Path() / "q" / "old", root.Path() / "q" / "new");
         },
         "q/new/eicar.com"},
    };
    for (const NewFolderCase& c : cases) {
        const TempFolder root;
        fs::create_directories(root.Path() / "q");
        c.before(root);
        const auto watch = platform::WatchChanges(root.File("q"));
        c.folderComes(root);
        EXPECT_TRUE(Notified(*watch)) << c.name;
        Drain(*watch);
        root.Write(c.fileInIt, "x");
        EXPECT_TRUE(Notified(*watch)) << c.name << ": " << c.fileInIt;
    }
}

TEST(ChangeWatchTest, TopFolderRemovedAndMadeAgainIsWatchedAgain) {
    const TempFolder root;
    root.Write("q/a/old.exe", "x");
    const auto watch = platform::WatchChanges(root.File("q"));
    fs::remove_all(root.Path() / "q");
    EXPECT_TRUE(Notified(*watch));
    Drain(*watch);
    // As the service does after every check.
    watch->TakeChanges();
    // An empty folder is no change to report; that it is watched shows with the file below.
    // (Under Wine the folder lingers while the watch holds it, so its return is no event.)
    fs::create_directories(root.Path() / "q");
    Drain(*watch);
    watch->TakeChanges();
    root.Write("q/eicar.com", "x");
    EXPECT_TRUE(Notified(*watch)) << "a file in the new folder";
}

TEST(ChangeWatchTest, FolderThatDoesNotExistYetIsWatchedOnceItAppears) {
    const TempFolder root;
    const auto watch = platform::WatchChanges(root.File("later/q"));
    ASSERT_TRUE(watch->Active()) << watch->Refusal().facts.systemText;
    root.Write("unrelated.txt", "x");
    EXPECT_FALSE(watch->WaitForChange(300) && watch->TakeChanges()) << "a name beside it";
    fs::create_directories(root.Path() / "later" / "q");
    EXPECT_TRUE(Notified(*watch));
    Drain(*watch);
    root.Write("later/q/eicar.com", "x");
    EXPECT_TRUE(Notified(*watch));
}

}  // namespace
