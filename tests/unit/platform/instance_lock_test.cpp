#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "TempFolder.h"
#include "platform/files.h"

namespace {

// The lock is the open file's: a second open, in this process as in another one, does not get
// it, and it is free again as soon as the holder lets go.
TEST(InstanceLockTest, OneHolderAtATimeAndFreeAgainWhenItGoes) {
    TempFolder folder;
    const std::string path = folder.File("snapshot.txt.lock");
    {
        auto first = platform::InstanceLock::TryAcquire(path);
        ASSERT_TRUE(first.has_value());
        EXPECT_FALSE(platform::InstanceLock::TryAcquire(path).has_value());
        // Moved, it is still held.
        const platform::InstanceLock moved = std::move(*first);
        first.reset();
        EXPECT_FALSE(platform::InstanceLock::TryAcquire(path).has_value());
    }
    EXPECT_TRUE(platform::InstanceLock::TryAcquire(path).has_value());
    EXPECT_TRUE(platform::FileExists(path));
}

// Whatever the administrator does to the lock file's name while it is held, a second holder
// is still refused (Windows refuses the deletion and the renames themselves), and the lock is
// free again once the holder has gone.
TEST(InstanceLockTest, HeldWhenItsFileIsDeletedReplacedOrRenamed) {
    namespace fs = std::filesystem;
    const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
        {"deleted",
         [](const fs::path& lock) {
             std::error_code ignored;
             fs::remove(lock, ignored);
         }},
        {"renamed",
         [](const fs::path& lock) {
             std::error_code ignored;
             fs::rename(lock, lock.string() + ".alt", ignored);
         }},
        {"replaced",
         [](const fs::path& lock) {
             const fs::path other = lock.string() + ".neu";
             std::ofstream(other) << "x";
             std::error_code ignored;
             fs::rename(other, lock, ignored);
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const std::string path = folder.File("snapshot.txt.lock");
        {
            const auto held = platform::InstanceLock::TryAcquire(path);
            ASSERT_TRUE(held.has_value());
            change(fs::path(path));
            EXPECT_FALSE(platform::InstanceLock::TryAcquire(path).has_value());
        }
        EXPECT_TRUE(platform::InstanceLock::TryAcquire(path).has_value());
    }
}

TEST(InstanceLockTest, MissingFolderIsAnErrorNamingTheFile) {
    TempFolder folder;
    const std::string path = folder.File("fehlt/snapshot.txt.lock");
    try {
        platform::InstanceLock::TryAcquire(path);
        FAIL() << "no error";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.Attempt(), platform::FileAttempt::Lock);
        EXPECT_EQ(error.Known().subject, path);
        EXPECT_NE(error.Code(), 0);
    }
}

}  // namespace
