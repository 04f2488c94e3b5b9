/*
 * Checks that DropRootTo leaves a root process as the named account for good, and that
 * IsReadableOutsideOwnGroup judges a file's permission bits. SetUp skips the fixture's tests
 * without root. It then looks up the account's ids and builds a folder and file that only their
 * owner may use. Each drop happens in a forked child through FailedInDroppedChild, which packs
 * failing checks into the exit status, so the test process itself stays root. The permission-bit
 * test needs no root.
 */
#include "platform/privileges.h"
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

// The account every Debian system has; the daemon's own is made by its package.
constexpr const char* Account = "nobody";

class DropRootTest : public testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "giving up root needs root";
        }
        const passwd* entry = getpwnam(Account);
        // A missing account fails the fixture rather than skipping it; uid_ and gid_ are what the
        // child's ids are compared with.
        ASSERT_NE(entry, nullptr);
        uid_ = entry->pw_uid;
        gid_ = entry->pw_gid;
        // A quarantine as virus scanners keep it: root's alone.
        folder_.Write("quarantine/Trojaner.exe", "x");
        // Modes 0700 and 0600 give nothing to group or others, so any reading the dropped child
        // manages does not come from those bits, and its writes must fail with EACCES.
        ASSERT_EQ(chmod(folder_.File("quarantine").c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder_.File("quarantine/Trojaner.exe").c_str(), 0600), 0);
    }

    // Runs the checks in a child that gives up root (a process cannot take it back); returns the
    // names of the checks that failed there.
    std::vector<std::string> FailedInDroppedChild(
        const std::vector<std::pair<std::string, std::function<bool()>>>& checks) {
        // The child works on its own copy of the checks and the fixture; only its exit status
        // reaches the parent.
        const pid_t child = fork();
        if (child == 0) {
            int failed = 0;
            bool dropped = false;
            try {
                // An exception from the drop counts as a failed drop.
                dropped = platform::DropRootTo(Account);
            } catch (...) {
            }
            if (!dropped) {
                // _exit skips exit handlers and stdio flushing, so output buffered before the fork
                // is not written a second time.
                _exit(255);
            }
            for (std::size_t i = 0; i < checks.size(); ++i) {
                if (!checks[i].second()) {
                    // Check i sets bit i: if checks 0 and 2 fail, the child exits with 5, which
                    // the parent turns back into their two names.
                    failed |= 1 << i;
                }
            }
            _exit(failed);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        // 255 reports the drop itself, before any check ran.
        if (code == 255) {
            return {"the drop itself"};
        }
        std::vector<std::string> failed;
        for (std::size_t i = 0; i < checks.size(); ++i) {
            if ((code & (1 << i)) != 0) {
                failed.push_back(checks[i].first);
            }
        }
        return failed;
    }

    TempFolder folder_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

TEST_F(DropRootTest, BecomesTheAccountThatStillReadsButNoLongerWritesRootsFiles) {
    const std::string quarantine = folder_.File("quarantine");
    const std::string file = folder_.File("quarantine/Trojaner.exe");
    const uid_t uid = uid_;
    const gid_t gid = gid_;
    const std::vector<std::pair<std::string, std::function<bool()>>> checks = {
        {"user ids",
         [&] {
             uid_t r, e, s;
             // Real, effective and saved ids must all be the account's; a saved id of 0 would let
             // the process become root again.
             return getresuid(&r, &e, &s) == 0 && r == uid && e == uid && s == uid;
         }},
        {"group ids",
         [&] {
             gid_t r, e, s;
             return getresgid(&r, &e, &s) == 0 && r == gid && e == gid && s == gid;
         }},
        {"only its own group",
         [&] {
             gid_t groups[8];
             // getgroups returns -1 when more than 8 groups are set, which fails the check;
             // otherwise exactly one group, the account's own, may be left.
             const int count = getgroups(8, groups);
             return count == 1 && groups[0] == gid;
         }},
        {"lists root's folder",
         [&] {
             std::error_code error;
             auto entries = std::filesystem::directory_iterator(quarantine, error);
             return !error && entries != std::filesystem::directory_iterator();
         }},
        // By opening it: access() asks with the real ids and without capabilities.
        {"reads root's file", [&] { return open(file.c_str(), O_RDONLY | O_CLOEXEC) >= 0; }},
        {"cannot write root's file",
         [&] { return open(file.c_str(), O_WRONLY | O_CLOEXEC) < 0 && errno == EACCES; }},
        {"cannot create in root's folder",
         [&] {
             const std::string created = quarantine + "/neu";
             return open(created.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600) < 0 &&
                    errno == EACCES;
         }},
        {"cannot take root back", [] { return setuid(0) != 0 && seteuid(0) != 0; }},
        {"no new privileges", [] { return prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1; }},
    };
    // An empty list means every check held in the child; otherwise the failure message names the
    // checks.
    EXPECT_EQ(FailedInDroppedChild(checks), std::vector<std::string>());
}

// Runs in the test process itself: a refused drop must leave it as it was, still with effective id
// 0.
TEST_F(DropRootTest, UnknownAccountOrNoAccountKeepsTheProcessAsItIs) {
    EXPECT_FALSE(platform::DropRootTo(""));
    EXPECT_FALSE(platform::DropRootTo("quarvis-no-such-account"));
    EXPECT_EQ(geteuid(), 0u);
}

// Only the read bit for others counts: 0640 and 0660 let the group read but give false, 0604 and
// 0644 give true.
TEST(ReadableOutsideOwnGroupTest, OwnGroupMayReadOthersMayNot) {
    TempFolder folder;
    folder.Write("settings.ini", "x");
    const std::string path = folder.File("settings.ini");
    const struct {
        mode_t mode;
        bool readable;
    } cases[] = {{0600, false}, {0640, false}, {0660, false}, {0604, true}, {0644, true}};
    // Created by this process: the file has the process's own group.
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(platform::IsReadableOutsideOwnGroup(path), c.readable) << std::oct << c.mode;
    }
    // A file that cannot be looked at gives false.
    EXPECT_FALSE(platform::IsReadableOutsideOwnGroup(folder.File("missing.ini")));
    EXPECT_TRUE(platform::IsReadOnlyFileSystemError(EROFS));
    EXPECT_FALSE(platform::IsReadOnlyFileSystemError(EACCES));
}

}  // namespace
