// File permissions: a settings file may hold the mail password.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../temp_folder.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace {

// The mask keeps the permission bits and drops the file type. A failed stat records a failure and
// gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

TEST(FileModeTest, NewProfileFileIsForItsOwnerOnly) {
    TempFolder folder;
    const std::string file = folder.File("ServiceQuarvis.ini");
    ASSERT_TRUE(platform::WriteProfileString(file, "SMTP", "Password", "x"));
    // 0600: only the owner can read and write a fresh profile file, which may hold the password.
    EXPECT_EQ(ModeOf(file), 0600u);
}

TEST(FileModeTest, RewriteKeepsTheModeOfAnExistingFile) {
    TempFolder folder;
    const std::string file = folder.File("ServiceQuarvis.ini");
    folder.Write("ServiceQuarvis.ini", "[General]\nQCheck=10\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(platform::WriteProfileString(file, "General", "QCheck", "20"));
    // Neither the profile write nor the atomic write may reset the 0640 set beforehand.
    EXPECT_EQ(ModeOf(file), 0640u);
    platform::WriteFileAtomic(file, "x");
    EXPECT_EQ(ModeOf(file), 0640u);
}

TEST(FileModeTest, ReadableByOthersFollowsGroupAndWorldBits) {
    TempFolder folder;
    folder.Write("f", "x");
    const std::string file = folder.File("f");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    EXPECT_TRUE(platform::IsReadableByOthers(file));
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    // Group read alone (0640) already counts as readable by others.
    EXPECT_TRUE(platform::IsReadableByOthers(file));
    platform::RestrictToOwner(file);
    EXPECT_FALSE(platform::IsReadableByOthers(file));
    // RestrictToOwner takes away every group and world bit and leaves owner read and write.
    EXPECT_EQ(ModeOf(file), 0600u);
}

TEST(FileModeTest, RewriteThroughSymbolicLinkChangesTheFileAndKeepsTheLink) {
    TempFolder folder;
    folder.Write("real/ServiceQuarvis.ini", "[General]\nQCheck=10\n");
    std::filesystem::create_symlink(folder.Path() / "real" / "ServiceQuarvis.ini",
                                    folder.Path() / "link.ini");
    ASSERT_TRUE(platform::WriteProfileString(folder.File("link.ini"), "General", "QCheck", "20"));
    // The write must go into the file behind the link, and the link must stay a link instead of
    // being replaced by a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "link.ini"));
    EXPECT_EQ(platform::ReadProfileString(folder.File("real/ServiceQuarvis.ini"), "General",
                                          "QCheck", "", 2048),
              "20");
}

}  // namespace
