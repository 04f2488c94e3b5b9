/*
 * Exercises the platform file functions on a throwaway folder per test: existence checks,
 * directory creation and listing, how links are reported, atomic replacement and the cleanup of
 * its leftovers, appending, reading, removal and the program's own path. EntriesOf collects a
 * listing into a map keyed by name, so the tests can look entries up in any order, and at() throws
 * when a name is missing.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "temp_folder.h"

namespace {

std::map<std::string, platform::DirectoryEntry> EntriesOf(const std::string& folder) {
    std::map<std::string, platform::DirectoryEntry> entries;
    platform::ForEachDirectoryEntry(
        folder, [&](const platform::DirectoryEntry& entry) { entries[entry.name] = entry; });
    return entries;
}

TEST(FilesTest, ExistenceTellsFilesFromFolders) {
    TempFolder folder;
    folder.Write("file.txt", "x");
    EXPECT_TRUE(platform::FileExists(folder.File("file.txt")));
    EXPECT_FALSE(platform::DirectoryExists(folder.File("file.txt")));
    // File("") names the folder itself.
    EXPECT_TRUE(platform::DirectoryExists(folder.File("")));
    EXPECT_FALSE(platform::FileExists(folder.File("")));
    EXPECT_FALSE(platform::FileExists(folder.File("missing")));
    EXPECT_FALSE(platform::DirectoryExists(folder.File("missing")));
}

TEST(FilesTest, CreateDirectoriesMakesMissingParents) {
    TempFolder folder;
    EXPECT_TRUE(platform::CreateDirectories(folder.File("a/b/c")));
    EXPECT_TRUE(platform::DirectoryExists(folder.File("a/b/c")));
    // Creating folders that already exist still counts as success.
    EXPECT_TRUE(platform::CreateDirectories(folder.File("a/b/c")));  // already there
    folder.Write("plain", "x");
    // This fails because a plain file stands where a parent folder would have to be.
    EXPECT_FALSE(platform::CreateDirectories(folder.File("plain/sub")));
}

TEST(FilesTest, DirectoryEntriesIncludeHiddenNamesAndTellFolders) {
    TempFolder folder;
    folder.Write("a.txt", "1");
    folder.Write(".hidden", "2");
    folder.Write("sub/inner.txt", "3");
    const auto entries = EntriesOf(folder.File(""));
    // Exactly three entries: the listing has no "." or "..", and the nested inner.txt shows up
    // only as "sub".
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_FALSE(entries.at("a.txt").isDirectory);
    EXPECT_FALSE(entries.at(".hidden").isDirectory);
    EXPECT_TRUE(entries.at("sub").isDirectory);
    EXPECT_FALSE(entries.at("sub").isDirectoryLink);
}

TEST(FilesTest, MissingDirectoryCannotBeListed) {
    TempFolder folder;
    EXPECT_THROW(EntriesOf(folder.File("missing")), platform::SystemError);
}

TEST(FilesTest, LinkToFolderIsReportedAsLinkNotFolder) {
    TempFolder folder;
    folder.Write("real/file.txt", "x");
    std::error_code failed;
    // A link back to its own parent: a walk that followed it would never end.
    std::filesystem::create_directory_symlink(folder.Path(), folder.Path() / "real" / "loop",
                                              failed);
    // Where symbolic links cannot be made, the test is skipped instead of failed.
    if (failed)
        GTEST_SKIP() << "no symbolic links here: " << failed.message();
    std::filesystem::create_symlink(folder.Path() / "real" / "file.txt",
                                    folder.Path() / "real" / "file-link", failed);
    const auto entries = EntriesOf(folder.File("real"));
    EXPECT_TRUE(entries.at("loop").isDirectoryLink);
    EXPECT_FALSE(entries.at("loop").isDirectory);
    // failed now holds the result of the file link, so those checks run only when that link was
    // made.
    if (!failed) {
        EXPECT_FALSE(entries.at("file-link").isDirectory);
        EXPECT_FALSE(entries.at("file-link").isDirectoryLink);
    }
}

TEST(FilesTest, WriteFileAtomicReplacesContentAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string file = folder.File("snapshot.txt");
    platform::WriteFileAtomic(file, "first\r\n");
    platform::WriteFileAtomic(file, "second\r\n");
    EXPECT_EQ(platform::ReadFileBytes(file), "second\r\n");
    platform::WriteFileAtomic(file, "");
    EXPECT_EQ(platform::ReadFileBytes(file), "");
    // Three writes leave only the target, with no temporary file beside it.
    EXPECT_EQ(EntriesOf(folder.File("")).size(), 1u);
    EXPECT_THROW(platform::WriteFileAtomic(folder.File("missing/x.txt"), "x"),
                 platform::SystemError);
}

// A killed writer leaves its temporary file behind; the next write of the same target removes
// it. Those of other targets and other names stay.
TEST(FilesTest, TemporaryFilesOfGoneWritersAreRemovedAtTheNextWrite) {
    TempFolder folder;
    const std::string gone = "4194999";  // no process has this id
    // Names of the form "<target>.~<id>-<n>.tmp" with the gone id and any number are removed. A
    // different target, a non-numeric id or an extra suffix keeps the file.
    const struct {
        std::string name;
        bool remains;
    } cases[] = {
        {"snapshot.txt.~" + gone + "-1.tmp", false},
        {"snapshot.txt.~" + gone + "-17.tmp", false},
        {"other.txt.~" + gone + "-1.tmp", true},
        {"snapshot.txt.~x-1.tmp", true},
        {"snapshot.txt.~" + gone + "-1.tmp.bak", true},
        {"snapshot.txt.bak", true},
    };
    for (const auto& c : cases)
        folder.Write(c.name, "alt");
    platform::WriteFileAtomic(folder.File("snapshot.txt"), "neu");
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(folder.Path() / c.name), c.remains) << c.name;
    EXPECT_EQ(folder.Read("snapshot.txt"), "neu");
}

TEST(FilesTest, AppendToFileCreatesThenAppends) {
    TempFolder folder;
    const std::string file = folder.File("log.txt");
    platform::AppendToFile(file, "one\r\n");
    platform::AppendToFile(file, "two\r\n");
    EXPECT_EQ(platform::ReadFileBytes(file), "one\r\ntwo\r\n");
    EXPECT_THROW(platform::AppendToFile(folder.File("missing/log.txt"), "x"),
                 platform::SystemError);
}

TEST(FilesTest, ReadOfMissingFileThrowsWithCode) {
    TempFolder folder;
    try {
        platform::ReadFileBytes(folder.File("missing.txt"));
        FAIL() << "no error";
    } catch (const platform::SystemError& error) {
        // The error carries a nonzero system code, and that code has a readable text.
        EXPECT_NE(error.Code(), 0);
        EXPECT_FALSE(platform::SystemErrorText(error.Code()).empty());
    }
}

TEST(FilesTest, RemoveFileDeletes) {
    TempFolder folder;
    folder.Write("x", "1");
    EXPECT_TRUE(platform::RemoveFile(folder.File("x")));
    EXPECT_FALSE(platform::FileExists(folder.File("x")));
    // A second removal finds nothing and reports false.
    EXPECT_FALSE(platform::RemoveFile(folder.File("x")));
}

TEST(FilesTest, ProgramPathLiesInProgramFolder) {
    const std::string program = platform::ProgramPath();
    const std::string folder = platform::ProgramFolder();
    EXPECT_TRUE(platform::FileExists(program)) << program;
    EXPECT_TRUE(platform::DirectoryExists(folder)) << folder;
    // The program path must be longer than the folder plus a separator, so the substr calls below
    // stay in range.
    ASSERT_GT(program.size(), folder.size() + 1);
    EXPECT_EQ(program.substr(0, folder.size() + 1), folder + platform::PathSeparator);
    // The test binary's own name must appear after the folder.
    EXPECT_NE(program.substr(folder.size() + 1).find("platform_tests"), std::string::npos);
}

}  // namespace
