// What only the POSIX walk must prove: paths beyond PATH_MAX and unreadable subfolders.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/file_listing.h"

namespace {

TEST(FileListingPosixTest, PathsLongerThanPathMaxAreListed) {
    TempFolder folder;
    const std::string level(200, 'd');
    // Made relative to open folders: no system call takes a path this long.
    std::vector<int> fds{open(folder.File("").c_str(), O_RDONLY | O_DIRECTORY)};
    std::string expected = folder.Path().string();
    while (expected.size() < 5000) {
        ASSERT_EQ(mkdirat(fds.back(), level.c_str(), 0755), 0);
        fds.push_back(openat(fds.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(fds.back(), 0);
        expected += "/" + level;
    }
    close(openat(fds.back(), "found.txt", O_WRONLY | O_CREAT, 0644));
    expected += "/found.txt";

    platform::PathList files;
    std::vector<platform::UnreadableFolder> unreadable;
    platform::ListFilesBelow(folder.Path().string(), files, unreadable);
    EXPECT_TRUE(unreadable.empty());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], expected);

    // The folder's own clean-up cannot take paths this long either.
    unlinkat(fds.back(), "found.txt", 0);
    for (std::size_t i = fds.size() - 1; i > 0; --i) {
        close(fds[i]);
        unlinkat(fds[i - 1], level.c_str(), AT_REMOVEDIR);
    }
    close(fds[0]);
}

// Runs the walk as an unprivileged user when the tests run as root, who may read every folder.
// Returns "files unreadable-folder code" as text.
std::string ListAsOrdinaryUser(const std::string& root) {
    auto walk = [&] {
        platform::PathList files;
        std::vector<platform::UnreadableFolder> unreadable;
        platform::ListFilesBelow(root, files, unreadable);
        std::string result = std::to_string(files.size());
        for (const auto& folder : unreadable)
            result += " " + folder.path + " " + std::to_string(folder.code);
        return result;
    };
    if (geteuid() != 0)
        return walk();
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        std::string result = setgid(65534) == 0 && setuid(65534) == 0 ? walk() : "no user";
        const ssize_t written = write(pipeFds[1], result.data(), result.size());
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

// The walk opens the folder as it was named: an empty name is no folder, and the separator that
// the listed paths get must not turn it into the root of the file system.
TEST(FileListingPosixTest, EmptyFolderNameListsNothing) {
    platform::PathList files;
    std::vector<platform::UnreadableFolder> unreadable;
    platform::FileListingOptions options;
    options.recurse = false;
    platform::ListFilesBelow("", files, unreadable, options);
    EXPECT_EQ(files.size(), 0u);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].code, ENOENT);
}

TEST(FileListingPosixTest, UnreadableSubfolderIsReportedAndTheRestStillListed) {
    TempFolder folder;
    folder.Write("q/a.txt", "x");
    folder.Write("q/locked/hidden.txt", "x");
    folder.Write("q/open/b.txt", "x");
    chmod(folder.File("").c_str(), 0755);
    chmod(folder.File("q").c_str(), 0755);
    chmod(folder.File("q/open").c_str(), 0755);
    chmod(folder.File("q/locked").c_str(), 0);
    const std::string result = ListAsOrdinaryUser(folder.File("q"));
    chmod(folder.File("q/locked").c_str(), 0755);
    if (result == "no user")
        GTEST_SKIP() << "cannot change to an unprivileged user here";
    EXPECT_EQ(result, "2 " + folder.File("q/locked") + " " + std::to_string(EACCES));
}

}  // namespace
