/*
 * Tests how the service decides whether the set of files below the quarantine folder differs from
 * the stored snapshot. CompareQuarantine returns true when both lists match and fills LastChanges
 * with the added and removed full paths. StoreNewSnapshot then writes the current list; until it
 * runs, the old snapshot stays on disk. A folder that is missing or has become a file counts as a
 * folder without files, and standard error reports when that begins and when it ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "QuarvisServiceUnit.h"
#include "ServiceFixture.h"
#include "SnapshotFile.h"
#include "mail/ChangeList.h"

namespace {

namespace fs = std::filesystem;

// SetUp reads the install paths only after the base setup; UnusableSnapshotPathIsAnError reads
// them again after emptying the registry.
class CompareQuarantineTest : public ServiceFixture {
  protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        ReadInstallPaths();
    }
    // One check as the loop runs it when the mail went out.
    bool CheckAndStore() {
        // CompareQuarantine alone leaves the snapshot untouched, so storing right after it keeps
        // the next check from reporting the same change again.
        const bool equal = service.CompareQuarantine();
        service.StoreNewSnapshot();
        return equal;
    }
    std::vector<std::string> Stored() {
        const platform::PathList stored = ReadSnapshot(Snapshot().string());
        std::vector<std::string> entries;
        for (std::size_t i = 0; i < stored.size(); ++i)
            entries.emplace_back(stored[i]);
        return entries;
    }
    std::string InQuarantine(const std::string& relative) {
        return (Quarantine() / relative).string();
    }

    // One instance serves all checks of a test, so LastChanges and what was already reported carry
    // over between checks.
    TServiceQuarvis service;
};

TEST_F(CompareQuarantineTest, MissingSnapshotAndEmptyFolderCreateEmptyFileWithoutChange) {
    // With no snapshot and no files the folder counts as unchanged, and the compare itself leaves
    // an empty snapshot file.
    EXPECT_TRUE(service.CompareQuarantine());
    ASSERT_TRUE(fs::exists(Snapshot()));
    EXPECT_EQ(fs::file_size(Snapshot()), 0u);
}

TEST_F(CompareQuarantineTest, FirstCheckStoresSortedListOfAllFilesBelowTheFolder) {
    WriteText(Quarantine() / "b.txt", "x");
    WriteText(Quarantine() / "sub" / "deeper" / "A.txt", "x");
    WriteText(Quarantine() / "sub" / "c.txt", "x");
    EXPECT_FALSE(CheckAndStore());
    // Sorted by full path: under sub, c.txt comes before deeper because c sorts before d.
    EXPECT_EQ(Stored(), (std::vector<std::string>{InQuarantine("b.txt"), InQuarantine("sub/c.txt"),
                                                  InQuarantine("sub/deeper/A.txt")}));
    EXPECT_TRUE(CheckAndStore());
}

TEST_F(CompareQuarantineTest, SnapshotStaysUntilTheChangeIsStored) {
    WriteText(Quarantine() / "a.txt", "x");
    EXPECT_FALSE(service.CompareQuarantine());
    EXPECT_EQ(fs::file_size(Snapshot()), 0u);
    // The mail failed: the next check (after a restart) still sees the change.
    TServiceQuarvis restarted;
    EXPECT_FALSE(restarted.CompareQuarantine());
    restarted.StoreNewSnapshot();
    EXPECT_EQ(Stored(), std::vector<std::string>{InQuarantine("a.txt")});
}

struct ChangeCase {
    const char* name;
    std::function<void(const fs::path& folder)> change;
    // True when the compare must return false, because CompareQuarantine answers whether the
    // folder is unchanged.
    bool isChange;
    // Relative to the watched folder; the mail names these.
    std::vector<std::string> added = {};
    std::vector<std::string> removed = {};
};

class FolderChangeTest : public CompareQuarantineTest,
                         public testing::WithParamInterface<ChangeCase> {};

TEST_P(FolderChangeTest, DetectsExactlyTheChangesOfTheFileSet) {
    WriteText(Quarantine() / "Virus.exe", "old");
    WriteText(Quarantine() / "sub" / "kept.bin", "x");
    ASSERT_FALSE(CheckAndStore());
    GetParam().change(Quarantine());
    EXPECT_EQ(!service.CompareQuarantine(), GetParam().isChange);
    auto inQuarantine = [this](const std::vector<std::string>& relative) {
        std::vector<std::string> paths;
        for (const std::string& path : relative)
            paths.push_back(InQuarantine(path));
        return paths;
    };
    // The change lists hold full paths, so the expected relative names are widened first.
    EXPECT_EQ(service.LastChanges.added, inQuarantine(GetParam().added));
    EXPECT_EQ(service.LastChanges.removed, inQuarantine(GetParam().removed));
    service.StoreNewSnapshot();
    // Once stored, the change is in the snapshot, so the next check finds nothing and empties both
    // lists.
    EXPECT_TRUE(CheckAndStore()) << "the stored snapshot holds the change";
    EXPECT_TRUE(service.LastChanges.added.empty() && service.LastChanges.removed.empty());
}

// Only the set of file paths counts: new contents and empty folders are no change, while names
// keep their case, so a case-only rename is one removal plus one addition.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderChangeTest,
    testing::Values(
        ChangeCase{"NewFileInSubfolder",
                   [](const fs::path& q) { ServiceFixture::WriteText(q / "sub" / "new", "x"); },
                   true,
                   {"sub/new"}},
        ChangeCase{"NewHiddenFile",
                   [](const fs::path& q) { ServiceFixture::WriteText(q / ".hidden", "x"); },
                   true,
                   {".hidden"}},
        ChangeCase{"NewEmptySubfolder",
                   [](const fs::path& q) { fs::create_directories(q / "empty" / "deeper"); },
                   false},
        ChangeCase{"ContentsChanged",
                   [](const fs::path& q) { ServiceFixture::WriteText(q / "Virus.exe", "new!"); },
                   false},
        ChangeCase{"CaseOnlyRename",
                   [](const fs::path& q) { fs::rename(q / "Virus.exe", q / "virus.exe"); },
                   true,
                   {"virus.exe"},
                   {"Virus.exe"}},
        ChangeCase{"CaseTwinAdded",
                   [](const fs::path& q) { ServiceFixture::WriteText(q / "virus.exe", "x"); },
                   true,
                   {"virus.exe"}},
        ChangeCase{"FileDeleted",
                   [](const fs::path& q) { fs::remove(q / "sub" / "kept.bin"); },
                   true,
                   {},
                   {"sub/kept.bin"}},
        ChangeCase{"TwoChanges",
                   [](const fs::path& q) {
                       // Written as two, then One, yet expected as One, two: the added list comes
                       // out sorted, not in creation order.
                       ServiceFixture::WriteText(q / "two", "x");
                       ServiceFixture::WriteText(q / "One", "x");
                       fs::remove(q / "Virus.exe");
                   },
                   true,
                   {"One", "two"},
                   {"Virus.exe"}}),
    [](const testing::TestParamInfo<ChangeCase>& testCase) {
        return std::string(testCase.param.name);
    });

TEST_F(CompareQuarantineTest, ManyChangesKeepTheMailsPathsAndCountTheRest) {
    for (int index = 0; index < 70; ++index)
        WriteText(Quarantine() / ("old" + std::to_string(index)), "x");
    ASSERT_FALSE(CheckAndStore());
    // Each list keeps at most MaxChangeLines paths and notKept counts the others: of 70 new files,
    // 70 - MaxChangeLines are only counted.
    EXPECT_EQ(service.LastChanges.added.size(), MaxChangeLines);
    EXPECT_EQ(service.LastChanges.notKept, 70 - MaxChangeLines);
    for (int index = 0; index < 60; ++index)
        fs::remove(Quarantine() / ("old" + std::to_string(index)));
    WriteText(Quarantine() / "new", "x");
    ASSERT_FALSE(service.CompareQuarantine());
    EXPECT_EQ(service.LastChanges.added, std::vector<std::string>{InQuarantine("new")});
    // The stored snapshot holds all 70 names, not just the kept ones, so 60 removals give
    // MaxChangeLines kept plus the rest counted.
    EXPECT_EQ(service.LastChanges.removed.size(), MaxChangeLines);
    EXPECT_EQ(service.LastChanges.notKept, 60 - MaxChangeLines);
    EXPECT_EQ(service.LastChanges.removed.front(), InQuarantine("old0"));
}

TEST_F(CompareQuarantineTest, OddNamesAreNoChangeAtTheNextCheck) {
    // Stored and read back exactly, so they do not trigger a mail at every check.
    WriteText(Quarantine() /
                  "Pr\xC3\xBC"
                  "fung \xE2\x82\xAC.txt",
              "x");
    // This name, with a line feed and a carriage return, sits beside the files two and lines, so
    // reading the snapshot back as plain lines would give wrong entries.
    WriteText(Quarantine() / "two\nlines\r", "x");
    WriteText(Quarantine() / "two", "x");
    WriteText(Quarantine() / "lines", "x");
    ASSERT_FALSE(CheckAndStore());
    EXPECT_EQ(Stored().size(), 4u);
    EXPECT_TRUE(CheckAndStore());
}

TEST_F(CompareQuarantineTest, DeletedFolderStoresEmptySnapshotAndLogsIt) {
    WriteText(Quarantine() / "a.txt", "x");
    ASSERT_FALSE(CheckAndStore());
    fs::remove_all(Quarantine());
    service.Debug = true;
    DebugEnabled = true;
    // The vanished folder counts as one without files: losing a.txt is the change, and the empty
    // list is stored.
    EXPECT_FALSE(CheckAndStore());
    EXPECT_EQ(fs::file_size(Snapshot()), 0u);
    const auto messages = LogMessages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), "Service | Compare: Directory not valid!"),
        messages.end());
    EXPECT_TRUE(CheckAndStore());
}

// Standard error carries the event log's lines on Linux (syslog gets the same).
TEST_F(CompareQuarantineTest, UnusableWatchedFolderIsReportedOnceWhenItBeginsAndWhenItEnds) {
    struct UnusableCase {
        const char* name;
        std::function<void(const fs::path&)> breakIt;
    };
    const UnusableCase cases[] = {
        {"Missing", [](const fs::path& q) { fs::remove_all(q); }},
        {"AFile",
         [](const fs::path& q) {
             fs::remove_all(q);
             ServiceFixture::WriteText(q, "no folder");
         }},
    };
    const std::string folder = Quarantine().string();
    for (const UnusableCase& unusable : cases) {
        SCOPED_TRACE(unusable.name);
        WriteText(Quarantine() / "a.txt", "x");
        ASSERT_FALSE(CheckAndStore());
        unusable.breakIt(Quarantine());

        testing::internal::CaptureStderr();
        EXPECT_FALSE(CheckAndStore()) << "the folder counts as a folder without files";
        EXPECT_TRUE(CheckAndStore());
        std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_NE(reported.find("Überwachter Ordner nicht lesbar: " + folder + " ("),
                  std::string::npos)
            << reported;
        // The folder's path occurs once in everything written over both checks, so the second
        // check reports nothing again.
        EXPECT_EQ(reported.find(folder), reported.rfind(folder)) << "told once: " << reported;

        fs::remove_all(Quarantine());
        // The folder is back, empty, and matches the empty snapshot, so both checks are unchanged
        // and only the recovery line is written.
        fs::create_directories(Quarantine());
        testing::internal::CaptureStderr();
        EXPECT_TRUE(CheckAndStore());
        EXPECT_TRUE(CheckAndStore());
        reported = testing::internal::GetCapturedStderr();
        EXPECT_NE(reported.find("Überwachter Ordner wieder lesbar: " + folder), std::string::npos)
            << reported;
        EXPECT_EQ(reported.find(folder), reported.rfind(folder)) << "told once: " << reported;
    }
}

TEST_F(CompareQuarantineTest, LinkLoopIsNotFollowed) {
    WriteText(Quarantine() / "sub" / "a.txt", "x");
    // The link points back at the quarantine folder; only sub/a.txt is stored, so neither the link
    // nor anything reached through it is listed.
    fs::create_directory_symlink(Quarantine(), Quarantine() / "sub" / "loop");
    EXPECT_FALSE(CheckAndStore());
    EXPECT_EQ(Stored(), std::vector<std::string>{InQuarantine("sub/a.txt")});
}

TEST_F(CompareQuarantineTest, UnusableSnapshotPathIsAnError) {
    WriteRegistry("");
    ReadInstallPaths();
    // With the registry written empty and the paths read again, the compare throws instead of
    // answering.
    EXPECT_ANY_THROW(service.CompareQuarantine());
}

}  // namespace
