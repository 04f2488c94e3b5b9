// The walk of the watched tree, the same on both systems.
#include "platform/file_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/files.h"

namespace {

// Copies the list out through size() and indexing, so results can be compared and searched as
// plain strings.
std::vector<std::string> Entries(const platform::PathList& list) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < list.size(); ++i)
        entries.emplace_back(list[i]);
    return entries;
}

TEST(FileListingTest, ListsEveryFileBelowWithSubfoldersBeforeTheFolderItsOwnFiles) {
    TempFolder folder;
    folder.Write("q/top.txt", "x");
    folder.Write("q/.hidden", "x");
    folder.Write("q/sub/inner.txt", "x");
    folder.Write("q/sub/deeper/deep.txt", "x");
    std::filesystem::create_directories(folder.Path() / "q" / "empty");
    const std::string root = folder.File("q");
    const std::string separator(1, platform::PathSeparator);

    platform::PathList files;
    std::vector<platform::UnreadableFolder> unreadable;
    platform::ListFilesBelow(root, files, unreadable);
    const std::vector<std::string> listed = Entries(files);

    EXPECT_TRUE(unreadable.empty());
    // The hidden file is expected like any other; none of the folders, the empty one included, is
    // an entry.
    std::vector<std::string> expected = {
        root + separator + "top.txt", root + separator + ".hidden",
        root + separator + "sub" + separator + "inner.txt",
        root + separator + "sub" + separator + "deeper" + separator + "deep.txt"};
    // Both sides are sorted first, so this checks the set of files; their order is checked apart
    // below.
    std::vector<std::string> sortedListed = listed;
    std::sort(sortedListed.begin(), sortedListed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedListed, expected);
    // Index of the first listed path ending in name, or the list's size if none does.
    auto position = [&](const std::string& name) {
        return std::find_if(listed.begin(), listed.end(),
                            [&](const std::string& path) { return path.ends_with(name); }) -
               listed.begin();
    };
    // Deepest first: deep.txt in sub/deeper comes before inner.txt in sub, which comes before
    // top.txt in q itself.
    EXPECT_LT(position("deep.txt"), position("inner.txt"));
    EXPECT_LT(position("inner.txt"), position("top.txt"));
}

// The separator is put behind the root's own name by its characters, not by the low byte of one
// of them: U+015C ends in the byte of a backslash in UTF-16.
TEST(FileListingTest, RootWhoseLastCharacterIsNoSeparatorIsListed) {
    TempFolder folder;
    const std::filesystem::path rootPath = folder.Path() / std::u8string(u8"q\u015C");
    std::filesystem::create_directories(rootPath);
    std::ofstream(rootPath / "a.txt") << "x";
    // The UTF-8 bytes are copied one by one into a std::string, the form ListFilesBelow takes its
    // root in.
    const std::u8string rootText = rootPath.u8string();
    const std::string root(rootText.begin(), rootText.end());

    platform::PathList files;
    std::vector<platform::UnreadableFolder> unreadable;
    platform::ListFilesBelow(root, files, unreadable);
    EXPECT_TRUE(unreadable.empty());
    // Exactly one separator between root and name, neither doubled nor dropped.
    EXPECT_EQ(Entries(files), std::vector<std::string>{root + platform::PathSeparator + "a.txt"});
}

TEST(FileListingTest, FolderThatCannotBeListedIsReportedWithItsReason) {
    TempFolder folder;
    folder.Write("plain.txt", "x");
    // The path File gives for an empty name must list with code 0, so the nonzero codes below come
    // from the bad paths and not the setup.
    EXPECT_EQ(platform::FolderListingError(folder.File("")), 0);
    // A missing path and a plain file both count as folders that cannot be listed.
    for (const std::string& path : {folder.File("missing"), folder.File("plain.txt")}) {
        SCOPED_TRACE(path);
        EXPECT_NE(platform::FolderListingError(path), 0);
        platform::PathList files;
        std::vector<platform::UnreadableFolder> unreadable;
        platform::ListFilesBelow(path, files, unreadable);
        EXPECT_EQ(files.size(), 0u);
        // The failing root itself is the single entry, by its exact path and a nonzero code, and
        // no files are returned.
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_EQ(unreadable[0].path, path);
        EXPECT_NE(unreadable[0].code, 0);
    }
}

TEST(FileListingTest, NameFilterAndRecursionAreHonoured) {
    TempFolder folder;
    folder.Write("q/a.txt", "x");
    folder.Write("q/b.bin", "x");
    folder.Write("q/sub.txt/c.txt", "x");
    folder.Write("q/other/d.txt", "x");
    platform::FileListingOptions options;
    // The filter applies to folder names too: sub.txt matches and is entered, other does not and
    // is skipped, and b.bin is left out.
    options.nameMatches = [](std::string_view name) { return name.ends_with(".txt"); };
    platform::PathList files;
    std::vector<platform::UnreadableFolder> unreadable;
    platform::ListFilesBelow(folder.File("q"), files, unreadable, options);
    EXPECT_EQ(files.size(), 2u);  // a.txt, sub.txt/c.txt; "other" does not match: not searched
    options.recurse = false;
    platform::PathList flat;
    platform::ListFilesBelow(folder.File("q"), flat, unreadable, options);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_TRUE(flat[0].ends_with("a.txt"));
}

TEST(FileListingTest, LinkToFolderIsNeitherWalkedNorListedButLinkToFileIsAFile) {
    TempFolder folder;
    folder.Write("q/real/file.txt", "x");
    std::error_code failed;
    // A link back to its own parent: a walk that followed it would never end.
    std::filesystem::create_directory_symlink(folder.Path() / "q", folder.Path() / "q" / "loop",
                                              failed);
    // Where the system or account does not allow symbolic links, the test skips instead of
    // failing.
    if (failed)
        GTEST_SKIP() << "no symbolic links here: " << failed.message();
    std::filesystem::create_symlink(folder.Path() / "q" / "real" / "file.txt",
                                    folder.Path() / "q" / "file-link", failed);
    ASSERT_FALSE(failed) << "a folder link could be made, a file link not: " << failed.message();
    platform::PathList files;
    std::vector<platform::UnreadableFolder> unreadable;
    platform::ListFilesBelow(folder.File("q"), files, unreadable);
    std::vector<std::string> listed = Entries(files);
    std::sort(listed.begin(), listed.end());
    const std::string separator(1, platform::PathSeparator);
    const std::vector<std::string> expected{
        folder.File("q") + separator + "file-link",
        folder.File("q") + separator + "real" + separator + "file.txt"};
    EXPECT_EQ(listed, expected);
    // The skipped folder link is not reported as unreadable either.
    EXPECT_TRUE(unreadable.empty());
}

}  // namespace

namespace {

// A stop is asked for before each folder: the walk ends at the next folder, however large the
// tree, and says that its list is incomplete.
TEST(FileListingTest, StopRequestEndsTheWalkBeforeTheNextFolder) {
    TempFolder folder;
    // Forty folders d0 to d39 with one file each; with q that makes 41 folders, so a full walk
    // asks 41 times.
    for (int index = 0; index < 40; ++index)
        folder.Write("q/d" + std::to_string(index) + "/f.txt", "x");
    // 1 stops before q itself, 5 stops partway, 1000 is never reached.
    for (const int stopAt : {1, 5, 1000}) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        platform::FileListingOptions options;
        // True from the stopAt-th ask on; asked counts every call, so any ask after the stop would
        // show below.
        options.stopRequested = [&] { return ++asked >= stopAt; };
        platform::PathList files;
        std::vector<platform::UnreadableFolder> unreadable;
        const bool complete =
            platform::ListFilesBelow(folder.File("q"), files, unreadable, options);
        EXPECT_EQ(complete, stopAt > 41);
        // For stopAt 5: five asks, then the stop; for 1000: 41 asks, one per folder.
        EXPECT_EQ(asked, std::min(stopAt, 41)) << "once per folder, none after the stop";
        if (complete)
            EXPECT_EQ(files.size(), 40u);
        else
            EXPECT_LT(files.size(), static_cast<std::size_t>(stopAt));
        EXPECT_TRUE(unreadable.empty());
    }
}

// A tree without end (a bind mount or junction loop, which the system shows as a folder) is
// bounded: deeper than the depth, a folder is a named blind spot; beyond the bytes of paths,
// the walk ends with an error naming where it was.
TEST(FileListingTest, WalkIsBoundedInDepthAndInBytesOfPaths) {
    TempFolder folder;
    // Depths as this test reads them: q 0, a 1, b 2, c 3; with maxDepth 2, b is walked, c is the
    // blind spot and tief.txt below it is never reached.
    folder.Write("q/a/b/c/d/tief.txt", "x");
    folder.Write("q/a/flach.txt", "x");
    const std::string separator(1, platform::PathSeparator);
    const std::string top = folder.File("q");
    platform::FileListingOptions options;
    options.maxDepth = 2;
    platform::PathList files;
    std::vector<platform::UnreadableFolder> unreadable;
    // A depth blind spot does not make the walk incomplete: it still returns true.
    EXPECT_TRUE(platform::ListFilesBelow(top, files, unreadable, options));
    EXPECT_EQ(Entries(files),
              (std::vector<std::string>{top + separator + "a" + separator + "flach.txt"}));
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].path, top + separator + "a" + separator + "b" + separator + "c");
    EXPECT_NE(unreadable[0].code, 0);

    options.maxDepth = 256;
    // The tree's five folders and two files each have a path at least as long as top, so any tally
    // of more than three of them passes this limit.
    options.maxPathBytes = top.size() * 3;
    files.Clear();
    unreadable.clear();
    try {
        platform::ListFilesBelow(top, files, unreadable, options);
        // Reached only if ListFilesBelow returned instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const platform::ListingTooLargeError& error) {
        EXPECT_EQ(error.Attempt(), platform::FileAttempt::ListTree);
        // rfind at 0 is a prefix test: the folder named must lie at or below top.
        EXPECT_EQ(error.Folder().rfind(top, 0), 0u) << error.Folder();
        // The error reports the configured limit itself.
        EXPECT_EQ(error.Limit(), options.maxPathBytes);
    }
}

}  // namespace
