/*
 * Checks the platform file layer against real files in a TempFolder made for each test: existence
 * checks, folder creation, atomic replacement, appending, reads, removal, the program's location
 * and path spelling. Failures are checked through the thrown SystemError or FileError, whose code,
 * attempt, path and message must match what was tried. Each test has its own folder, so the tests
 * do not depend on their order.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>

#include "TempFolder.h"
#include "platform/instance_lock.h"

namespace {

TEST(FilesTest, ExistenceTellsFilesFromFolders) {
    TempFolder folder;
    folder.Write("file.txt", "x");
    EXPECT_TRUE(platform::FileExists(folder.File("file.txt")));
    EXPECT_FALSE(platform::DirectoryExists(folder.File("file.txt")));
    // File("") gives a path that is a folder, so it must count as a folder and not as a file.
    EXPECT_TRUE(platform::DirectoryExists(folder.File("")));
    EXPECT_FALSE(platform::FileExists(folder.File("")));
    EXPECT_FALSE(platform::FileExists(folder.File("missing")));
    EXPECT_FALSE(platform::DirectoryExists(folder.File("missing")));
}

TEST(FilesTest, CreateDirectoriesMakesMissingParents) {
    TempFolder folder;
    EXPECT_TRUE(platform::CreateDirectories(folder.File("a/b/c")));
    EXPECT_TRUE(platform::DirectoryExists(folder.File("a/b/c")));
    EXPECT_TRUE(platform::CreateDirectories(folder.File("a/b/c")));  // already there
    folder.Write("plain", "x");
    // A plain file where a parent folder should be makes the call return false instead of
    // throwing.
    EXPECT_FALSE(platform::CreateDirectories(folder.File("plain/sub")));
}

TEST(FilesTest, WriteFileAtomicReplacesContentAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string file = folder.File("snapshot.txt");
    platform::WriteFileAtomic(file, "first\r\n");
    platform::WriteFileAtomic(file, "second\r\n");
    EXPECT_EQ(platform::ReadFileBytes(file), "second\r\n");
    platform::WriteFileAtomic(file, "");
    EXPECT_EQ(platform::ReadFileBytes(file), "");
    // Only snapshot.txt may remain: none of the three writes leaves a temporary file next to it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    // A missing parent folder is not created; the call throws SystemError instead.
    EXPECT_THROW(platform::WriteFileAtomic(folder.File("missing/x.txt"), "x"),
                 platform::SystemError);
}

// A killed writer leaves its temporary file behind; the next write of the same target removes
// it. Those of other targets and other names stay.
TEST(FilesTest, TemporaryFilesOfGoneWritersAreRemovedAtTheNextWrite) {
    TempFolder folder;
    const std::string gone = "4194999";  // no process has this id
    // Only names made of the target's name followed by ".~", a numeric id, "-", a number and
    // ".tmp" are removed. Another target ("other.txt"), an id that is not a number ("x") or
    // anything added after ".tmp" keeps the file.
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
    // Writing snapshot.txt is the only call that can remove the old files checked below.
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
        // A failed read has a nonzero code, and SystemErrorText has some text for it.
        EXPECT_NE(error.Code(), 0);
        EXPECT_FALSE(platform::SystemErrorText(error.Code()).empty());
    }
}

// What failed, on which file, and the system's code and text: facts, the same on both systems.
TEST(FilesTest, FailuresNameTheAttemptThePathAndTheSystemReason) {
    TempFolder folder;
    const std::string missing = folder.File("fehlt");
    const std::string inMissing = folder.File("fehlt/snapshot.txt");
    // A file in a missing folder fails at OpenForWriting for both WriteFileAtomic and
    // AppendToFile. A missing folder fails at Read or at ListFolder, and the instance lock fails
    // at Lock.
    const struct {
        platform::FileAttempt attempt;
        std::string path;
        std::function<void()> action;
    } cases[] = {
        {platform::FileAttempt::Read, missing, [&] { platform::ReadFileBytes(missing); }},
        {platform::FileAttempt::OpenForWriting, inMissing,
         [&] { platform::WriteFileAtomic(inMissing, "neu"); }},
        {platform::FileAttempt::OpenForWriting, inMissing,
         [&] { platform::AppendToFile(inMissing, "neu"); }},
        {platform::FileAttempt::ListFolder, missing,
         [&] { platform::ForEachDirectoryEntry(missing, [](const platform::DirectoryEntry&) {}); }},
        {platform::FileAttempt::Lock, inMissing,
         [&] { platform::InstanceLock::TryAcquire(inMissing); }},
    };
    for (const auto& c : cases) {
        // The same attempt name labels the failure messages and is the expected start of what().
        // For example, a Read of "fehlt" must start with the name, a space, the path and ": ".
        // rfind(..., 0) == 0 means the text starts with that prefix.
        const std::string name = platform::AttemptName(c.attempt);
        try {
            c.action();
            ADD_FAILURE() << "no error: " << name;
        } catch (const platform::FileError& error) {
            EXPECT_EQ(error.Attempt(), c.attempt) << name;
            EXPECT_EQ(error.Known().subject, c.path) << name;
            EXPECT_NE(error.Code(), 0) << name;
            EXPECT_EQ(error.Known().systemText, platform::SystemErrorText(error.Code())) << name;
            // The summary is a programmer's, but it names the attempt and the path.
            EXPECT_EQ(std::string(error.what()).rfind(name + " " + c.path + ": ", 0), 0u)
                << error.what();
        }
    }
}

TEST(FilesTest, RemoveFileDeletes) {
    TempFolder folder;
    folder.Write("x", "1");
    // RemoveFile returns true when it deleted a file and false when there was nothing to delete.
    EXPECT_TRUE(platform::RemoveFile(folder.File("x")));
    EXPECT_FALSE(platform::FileExists(folder.File("x")));
    EXPECT_FALSE(platform::RemoveFile(folder.File("x")));
}

TEST(FilesTest, ProgramPathLiesInProgramFolder) {
    const std::string program = platform::ProgramPath();
    const std::string folder = platform::ProgramFolder();
    EXPECT_TRUE(platform::FileExists(program)) << program;
    EXPECT_TRUE(platform::DirectoryExists(folder)) << folder;
    // ASSERT rather than EXPECT, so the substr calls below never start past the end of the string.
    ASSERT_GT(program.size(), folder.size() + 1);
    EXPECT_EQ(program.substr(0, folder.size() + 1), folder + platform::PathSeparator);
    // The part after the separator must contain "platform_tests", the name this test program is
    // expected to have.
    EXPECT_NE(program.substr(folder.size() + 1).find("platform_tests"), std::string::npos);
}

// One spelling for every way of writing a folder, as both systems write it.
TEST(FilesTest, NormalPathSpellingDropsWhatDoesNotChangeThePath) {
    // The cases are built with the platform's own separator, so one table serves both systems. For
    // example, "/a//q//" becomes "/a/q" and "/a/./q/." becomes "/a/q". ".." is kept as written, a
    // lone separator stays as it is, and an empty path stays empty.
    const std::string s(1, platform::PathSeparator);
    const std::pair<std::string, std::string> cases[] = {
        {s + "a" + s + "q", s + "a" + s + "q"},
        {s + "a" + s + "q" + s, s + "a" + s + "q"},
        {s + "a" + s + s + "q" + s + s, s + "a" + s + "q"},
        {s + "a" + s + "." + s + "q" + s + ".", s + "a" + s + "q"},
        {s + "a" + s + ".." + s + "q", s + "a" + s + ".." + s + "q"},
        {s, s},
        {"", ""},
    };
    for (const auto& [written, normal] : cases)
        EXPECT_EQ(platform::NormalPathSpelling(written), normal) << written;
}

}  // namespace
