#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "QuarvisServiceUnit.h"
#include "ServiceFixture.h"
#include "SnapshotFile.h"

namespace {

namespace fs = std::filesystem;

class CompareQuarantineTest : public ServiceFixture {
  protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        ReadInstallPaths();
    }
    // One check as the loop runs it when the mail went out.
    bool CheckAndStore() {
        const bool equal = service.CompareQuarantine();
        service.StoreNewSnapshot();
        return equal;
    }
    std::vector<std::string> Stored() { return ReadSnapshot(Snapshot().string()); }
    std::string InQuarantine(const std::string& relative) {
        return (Quarantine() / relative).string();
    }

    TServiceQuarvis service;
};

TEST_F(CompareQuarantineTest, MissingSnapshotAndEmptyFolderCreateEmptyFileWithoutChange) {
    EXPECT_TRUE(service.CompareQuarantine());
    ASSERT_TRUE(fs::exists(Snapshot()));
    EXPECT_EQ(fs::file_size(Snapshot()), 0u);
}

TEST_F(CompareQuarantineTest, FirstCheckStoresSortedListOfAllFilesBelowTheFolder) {
    WriteText(Quarantine() / "b.txt", "x");
    WriteText(Quarantine() / "sub" / "deeper" / "A.txt", "x");
    WriteText(Quarantine() / "sub" / "c.txt", "x");
    EXPECT_FALSE(CheckAndStore());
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
    bool isChange;
};

class FolderChangeTest : public CompareQuarantineTest,
                         public testing::WithParamInterface<ChangeCase> {};

TEST_P(FolderChangeTest, DetectsExactlyTheChangesOfTheFileSet) {
    WriteText(Quarantine() / "Virus.exe", "old");
    WriteText(Quarantine() / "sub" / "kept.bin", "x");
    ASSERT_FALSE(CheckAndStore());
    GetParam().change(Quarantine());
    EXPECT_EQ(!CheckAndStore(), GetParam().isChange);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderChangeTest,
    testing::Values(
        ChangeCase{"NewFileInSubfolder",
                   [](const fs::path& q) { ServiceFixture::WriteText(q / "sub" / "new", "x"); },
                   true},
        ChangeCase{"NewHiddenFile",
                   [](const fs::path& q) { ServiceFixture::WriteText(q / ".hidden", "x"); }, true},
        ChangeCase{"NewEmptySubfolder",
                   [](const fs::path& q) { fs::create_directories(q / "empty" / "deeper"); },
                   false},
        ChangeCase{"ContentsChanged",
                   [](const fs::path& q) { ServiceFixture::WriteText(q / "Virus.exe", "new!"); },
                   false},
        ChangeCase{"CaseOnlyRename",
                   [](const fs::path& q) { fs::rename(q / "Virus.exe", q / "virus.exe"); }, true},
        ChangeCase{"FileDeleted", [](const fs::path& q) { fs::remove(q / "sub" / "kept.bin"); },
                   true},
        ChangeCase{"TwoChanges",
                   [](const fs::path& q) {
                       ServiceFixture::WriteText(q / "one", "x");
                       ServiceFixture::WriteText(q / "two", "x");
                   },
                   true}),
    [](const testing::TestParamInfo<ChangeCase>& testCase) {
        return std::string(testCase.param.name);
    });

TEST_F(CompareQuarantineTest, OddNamesAreNoChangeAtTheNextCheck) {
    // Stored and read back exactly, so they do not trigger a mail at every check.
    WriteText(Quarantine() /
                  "Pr\xC3\xBC"
                  "fung \xE2\x82\xAC.txt",
              "x");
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
    EXPECT_FALSE(CheckAndStore());
    EXPECT_EQ(fs::file_size(Snapshot()), 0u);
    const auto messages = LogMessages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), "Service | Compare: Directory not valid!"),
        messages.end());
    EXPECT_TRUE(CheckAndStore());
}

TEST_F(CompareQuarantineTest, LinkLoopIsNotFollowed) {
    WriteText(Quarantine() / "sub" / "a.txt", "x");
    fs::create_directory_symlink(Quarantine(), Quarantine() / "sub" / "loop");
    EXPECT_FALSE(CheckAndStore());
    EXPECT_EQ(Stored(), std::vector<std::string>{InQuarantine("sub/a.txt")});
}

TEST_F(CompareQuarantineTest, UnusableSnapshotPathIsAnError) {
    WriteRegistry("");
    ReadInstallPaths();
    EXPECT_ANY_THROW(service.CompareQuarantine());
}

}  // namespace
