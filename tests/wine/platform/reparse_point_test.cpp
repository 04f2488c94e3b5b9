// Which entries of a directory search the walk treats as folder links. Wine makes no symbolic
// links, so the decision is checked on the attributes and tags a search would report.
#include <windows.h>

#include <gtest/gtest.h>

#include "reparse_point.h"

namespace {

struct LinkCase {
    const char* what;
    DWORD attributes;
    DWORD reparseTag;
    bool isDirectoryLink;
};

constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD kReparseFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
constexpr DWORD kReparseFile = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;

const LinkCase kLinkCases[] = {
    {"symbolic link to a folder", kReparseFolder, IO_REPARSE_TAG_SYMLINK, true},
    {"junction", kReparseFolder, IO_REPARSE_TAG_MOUNT_POINT, true},
    {"hidden system junction (Documents and Settings)",
     kReparseFolder | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, IO_REPARSE_TAG_MOUNT_POINT,
     true},
    {"read-only symbolic link to a folder", kReparseFolder | FILE_ATTRIBUTE_READONLY,
     IO_REPARSE_TAG_SYMLINK, true},
    // Folders that carry a reparse point but hold their own content: walked.
    {"cloud placeholder folder", kReparseFolder, IO_REPARSE_TAG_CLOUD, false},
    {"cloud placeholder folder (sub-tag)", kReparseFolder, IO_REPARSE_TAG_CLOUD_3, false},
    {"deduplicated folder", kReparseFolder, IO_REPARSE_TAG_DEDUP, false},
    {"storage-tiered folder", kReparseFolder, IO_REPARSE_TAG_HSM, false},
    {"distributed file system folder", kReparseFolder, IO_REPARSE_TAG_DFS, false},
    {"reparse folder without a tag", kReparseFolder, 0, false},
    // Links to files are files: listed, never walked.
    {"symbolic link to a file", kReparseFile, IO_REPARSE_TAG_SYMLINK, false},
    {"junction tag on a file", kReparseFile, IO_REPARSE_TAG_MOUNT_POINT, false},
    // Without the reparse attribute the search leaves dwReserved0 undefined: never trusted.
    {"plain folder with a stale tag", kFolder, IO_REPARSE_TAG_SYMLINK, false},
    {"plain folder with a stale junction tag", kFolder, IO_REPARSE_TAG_MOUNT_POINT, false},
    {"plain folder", kFolder, 0, false},
    {"plain file", FILE_ATTRIBUTE_ARCHIVE, 0, false},
    {"plain file with a stale tag", FILE_ATTRIBUTE_NORMAL, IO_REPARSE_TAG_SYMLINK, false},
};

TEST(ReparsePointTest, OnlySymbolicLinksAndJunctionsOnFoldersAreFolderLinks) {
    for (const LinkCase& link : kLinkCases) {
        SCOPED_TRACE(link.what);
        EXPECT_EQ(platform::win32::IsDirectoryLink(link.attributes, link.reparseTag),
                  link.isDirectoryLink);
    }
}

}  // namespace
