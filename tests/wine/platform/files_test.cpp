// File facilities that only Windows has: long paths, attributes, sharing between processes.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "platform/file_listing.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/win32_handles.h"

namespace {

std::wstring LongForm(const std::string& path) {
    const std::u16string utf16 = platform::Utf8ToUtf16(path);
    return L"\\\\?\\" + std::wstring(utf16.begin(), utf16.end());
}

DWORD AttributesOf(const std::string& path) {
    return GetFileAttributesW(LongForm(path).c_str());
}

using Handle = platform::win32::UniqueHandle;

// Another program's handle on the file, opened with the given sharing.
Handle OpenElsewhere(const std::string& path, DWORD share) {
    // OPEN_ALWAYS creates the log if it is missing. The share mask decides whether the code under
    // test can open the file alongside this handle: 0 locks everyone else out.
    HANDLE handle = CreateFileA(path.c_str(), FILE_APPEND_DATA, share, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    return platform::win32::ValidHandle(handle);
}

TEST(Win32FilesTest, PathsBeyondMaxPathWorkForEveryOperation) {
    TempFolder folder;
    std::vector<std::string> levels{folder.File("Q")};
    // Each level adds 24 characters, so 20 levels add 480. That puts the deepest folder past
    // MAX_PATH (260) whatever the temporary folder's own length is.
    for (int level = 0; level < 20; ++level) {
        levels.push_back(levels.back() + "\\Quarantaene-Unterordner");
    }
    const std::string deep = levels.back();
    ASSERT_GT(deep.size(), 300u);
    const std::string file = deep + "\\gefunden.txt";

    ASSERT_TRUE(platform::CreateDirectories(deep));
    EXPECT_TRUE(platform::DirectoryExists(deep));
    platform::WriteFileAtomic(file, "eins\r\n");
    platform::AppendToFile(file, "zwei\r\n");
    EXPECT_EQ(platform::ReadFileBytes(file), "eins\r\nzwei\r\n");
    EXPECT_TRUE(platform::FileExists(file));
    platform::PathList listed;
    std::vector<platform::UnreadableFolder> unreadable;
    // The walk starts at the top and must go down all 21 folders, finding the single file at the
    // bottom and no unreadable folder.
    platform::ListFilesBelow(folder.File("Q"), listed, unreadable);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], file);
    EXPECT_TRUE(unreadable.empty());
    EXPECT_TRUE(platform::RemoveFile(file));
    EXPECT_FALSE(platform::FileExists(file));

    // The folder's own clean-up does not reach this deep.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        RemoveDirectoryW(LongForm(*level).c_str());
    }
}

TEST(Win32FilesTest, PathsWithSlashesAndDotsAreNormalised) {
    TempFolder folder;
    const std::string base = folder.File("");
    // Mixed separators and dot parts are resolved before anything is created: a/./b/../c becomes
    // a\c, so b must never exist.
    ASSERT_TRUE(platform::CreateDirectories(base + "/a/./b/../c"));
    EXPECT_TRUE(platform::DirectoryExists(base + "\\a\\c"));
    EXPECT_FALSE(platform::DirectoryExists(base + "\\a\\b"));
}

// Forward slashes become backslashes; the roots of drives and shares keep their form.
TEST(Win32FilesTest, NormalPathSpellingKeepsTheRootsForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:/Quarantäne/", "C:\\Quarantäne"},
        {"C:\\", "C:\\"},
        {"C:/", "C:\\"},
        {"C:\\Q\\.\\\\sub", "C:\\Q\\sub"},
        {"\\\\server\\share\\\\q\\", "\\\\server\\share\\q"},
        {"\\\\?\\C:\\Q\\", "\\\\?\\C:\\Q"},
    };
    for (const auto& [written, normal] : cases)
        EXPECT_EQ(platform::NormalPathSpelling(written), normal) << written;
    EXPECT_TRUE(platform::FileNamesIgnoreCase);
}

TEST(Win32FilesTest, HiddenMarkIsSetClearedAndKeptWhenTheFileIsReplaced) {
    TempFolder folder;
    const std::string file = folder.File("brevon.bmp");
    platform::WriteFileAtomic(file, "alt");
    platform::SetFileHidden(file, true);
    EXPECT_NE(AttributesOf(file) & FILE_ATTRIBUTE_HIDDEN, 0u);

    // Replacing the whole file must carry the hidden attribute over to the new file.
    platform::WriteFileAtomic(file, "neu");
    EXPECT_EQ(platform::ReadFileBytes(file), "neu");
    EXPECT_NE(AttributesOf(file) & FILE_ATTRIBUTE_HIDDEN, 0u);

    platform::SetFileHidden(file, false);
    EXPECT_EQ(AttributesOf(file) & FILE_ATTRIBUTE_HIDDEN, 0u);
    // A missing file throws instead of being skipped silently.
    EXPECT_THROW(platform::SetFileHidden(folder.File("missing"), true), platform::SystemError);
}

TEST(Win32FilesTest, AppendSharesWithAppendersWaitsOutABriefLockAndReportsALongOne) {
    TempFolder folder;
    const std::string log = folder.File("ServiceQuarvis.log");
    {
        // This handle shares reading and writing, so AppendToFile can open the file while it is
        // held. The GUI line is written first, so it comes first in the log.
        Handle otherAppender = OpenElsewhere(log, FILE_SHARE_READ | FILE_SHARE_WRITE);
        DWORD written = 0;
        WriteFile(otherAppender.get(), "GUI\r\n", 5, &written, nullptr);
        platform::AppendToFile(log, "Service\r\n");
    }
    EXPECT_EQ(platform::ReadFileBytes(log), "GUI\r\nService\r\n");

    {
        // This handle shares nothing, and the thread drops it after 100 ms. AppendToFile gets
        // through without an error, so it keeps trying for at least that long.
        Handle brief = OpenElsewhere(log, 0);
        std::thread release([&brief] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            brief.reset();
        });
        EXPECT_NO_THROW(platform::AppendToFile(log, "spaeter\r\n"));
        release.join();
    }
    EXPECT_EQ(platform::ReadFileBytes(log), "GUI\r\nService\r\nspaeter\r\n");

    // This lock is held until the test ends. The append gives up with the sharing-violation code,
    // and the error names the log's path.
    Handle held = OpenElsewhere(log, 0);
    try {
        platform::AppendToFile(log, "verloren\r\n");
        ADD_FAILURE() << "appended to a file another program holds exclusively";
    } catch (const platform::SystemError& error) {
        EXPECT_EQ(error.Code(), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(error.Known().subject, log);
    }
}

// A device at the name is never read: the read would wait on it, deaf to a stop.
TEST(Win32FilesTest, DeviceIsRefusedAsNoRegularFile) {
    try {
        // NUL is a device name in every folder, so the read is refused by its kind before any data
        // is read.
        platform::ReadFileBytes("NUL");
        ADD_FAILURE() << "read a device";
    } catch (const platform::NotRegularFileError& error) {
        EXPECT_EQ(error.Kind(), platform::NotRegularKind::Device);
        EXPECT_EQ(error.Attempt(), platform::FileAttempt::Read);
        EXPECT_EQ(error.Known().subject, "NUL");
    }
}

TEST(Win32FilesTest, SystemErrorTextIsOneLine) {
    // Windows system messages usually end with a line break, so this checks that no CR or LF is
    // left in the text.
    const std::string text = platform::SystemErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
}

}  // namespace
