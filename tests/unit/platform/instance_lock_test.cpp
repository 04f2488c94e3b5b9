#include "platform/instance_lock.h"

#include <gtest/gtest.h>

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

TEST(InstanceLockTest, MissingFolderIsAnErrorNamingTheFile) {
    TempFolder folder;
    const std::string path = folder.File("fehlt/snapshot.txt.lock");
    try {
        platform::InstanceLock::TryAcquire(path);
        FAIL() << "no error";
    } catch (const platform::SystemError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

}  // namespace
