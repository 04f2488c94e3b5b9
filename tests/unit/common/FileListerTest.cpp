/*
 * Checks ListFiles, which appends to the caller's vector the full paths of the matching files
 * below a folder. With recursion, files of subfolders come before the folder's own files, and
 * hidden files are included. A trailing separator changes nothing, and the mask also picks which
 * subfolders are searched. Links to files are listed, links to folders are not followed, and a
 * missing folder adds nothing.
 */
#include "FileLister.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "InstallFixture.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

class ListFilesTest : public testing::Test {
  protected:
    // The tree has two files of its own (one hidden), a subfolder with a file and a deeper
    // subfolder, and an empty folder that must add no path.
    void SetUp() override {
        folder_.Write("q/a.txt", "1");
        folder_.Write("q/.hidden", "2");
        folder_.Write("q/sub/b.txt", "3");
        folder_.Write("q/sub/deeper/c.dat", "4");
        std::filesystem::create_directories(folder_.Path() / "q" / "empty");
    }
    std::string Q(const std::string& name) const { return folder_.File("q/" + name); }

    TempFolder folder_;
};

// The deepest file comes first. The folder's own files have no fixed order, so they are sorted
// before comparing.
TEST_F(ListFilesTest, ListsEveryFileBelowWithSubfoldersFirst) {
    std::vector<std::string> list = {"kept"};
    ListFiles(folder_.File("q"), list, "*.*", true);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], "kept");
    EXPECT_EQ(list[1], Q("sub/deeper/c.dat"));
    EXPECT_EQ(list[2], Q("sub/b.txt"));
    std::vector<std::string> ownFiles(list.begin() + 3, list.end());
    std::sort(ownFiles.begin(), ownFiles.end());
    EXPECT_EQ(ownFiles, (std::vector<std::string>{Q(".hidden"), Q("a.txt")}));
}

TEST_F(ListFilesTest, TrailingSeparatorGivesSamePaths) {
    std::vector<std::string> withSeparator, without;
    ListFiles(folder_.File("q") + "/", withSeparator, "*.*", true);
    ListFiles(folder_.File("q"), without, "*.*", true);
    EXPECT_EQ(withSeparator, without);
}

TEST_F(ListFilesTest, WithoutRecursionOnlyTheFolderItself) {
    std::vector<std::string> list;
    ListFiles(folder_.File("q"), list, "*.*", false);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{Q(".hidden"), Q("a.txt")}));
}

// "*.TXT" matches "a.txt", so the match ignores case.
TEST_F(ListFilesTest, MaskSelectsFilesAndFoldersAlike) {
    std::vector<std::string> list;
    ListFiles(folder_.File("q"), list, "*.TXT", true);  // "sub" does not match: not searched
    EXPECT_EQ(list, (std::vector<std::string>{Q("a.txt")}));
}

TEST_F(ListFilesTest, LinkToFolderIsNeitherFollowedNorListedButLinkToFileIs) {
    // The loop link points back at q itself; following it would list q again inside itself.
    std::filesystem::create_directory_symlink(folder_.Path() / "q", folder_.Path() / "q" / "loop");
    std::filesystem::create_symlink(folder_.Path() / "q" / "a.txt", folder_.Path() / "q" / "link");
    std::vector<std::string> list;
    ListFiles(folder_.File("q"), list, "*.*", true);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{Q(".hidden"), Q("a.txt"), Q("link"), Q("sub/b.txt"),
                                              Q("sub/deeper/c.dat")}));
}

TEST_F(ListFilesTest, MissingFolderListsNothing) {
    std::vector<std::string> list;
    ListFiles(folder_.File("nowhere"), list, "*.*", true);
    EXPECT_TRUE(list.empty());
}

}  // namespace
