/*
 * Tests the settings file as reached through GetIni and SetIni: lookups with defaults, the length
 * cap, owner-only permissions, and failures when the install folder is missing or the file cannot
 * be written. It also covers the debug log lines of every access and the warning about a password
 * file readable beyond its owner and group. Install() from InstallFixture sets up the folder, and
 * the test that skips it shows what happens without one. DebugEnabled turns on the log lines read
 * back through LogText().
 */
#include "SettingsFile.h"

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

using SettingsFileTest = InstallFixture;

TEST_F(SettingsFileTest, GetIniGivesValueOrDefaultForMissingAndEmpty) {
    Install();
    // Section and key names match in any case. An empty value, a value of blanks only, a missing
    // key and a missing section all give the default.
    folder_.Write("install/ServiceQuarvis.ini",
                  "[General]\r\nQCheck=30\r\nQPath=\r\n[SMTP]\r\nSMTPPort=  \r\n");
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {{"General", "QCheck", "30"},       {"general", "qcheck", "30"},
                 {"General", "QPath", "<default>"}, {"SMTP", "SMTPPort", "<default>"},
                 {"SMTP", "TLSIndex", "<default>"}, {"Debug", "Debug", "<default>"}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetIni(IniFileName, c.section, c.key, "<default>"), c.expected)
            << c.section << "/" << c.key;
    }
}

TEST_F(SettingsFileTest, GetIniCutsLongValuesTo2047Characters) {
    Install();
    // The file holds 2050 characters, and only the first 2047 come back.
    folder_.Write("install/ServiceQuarvis.ini",
                  "[SMTP]\r\nMessage=" + std::string(2047, 'a') + "bcd\r\n");
    EXPECT_EQ(GetIni(IniFileName, "SMTP", "Message", ""), std::string(2047, 'a'));
}

// Without Install(), every access, writing the log included, throws InOutError before creating
// anything, so the fixture's folder stays empty.
TEST_F(SettingsFileTest, WithoutInstallKeyAccessFailsAndCreatesNothing) {
    const auto expectNoFolder = [](const std::function<void()>& access) {
        try {
            access();
            ADD_FAILURE() << "no error";
        } catch (const InOutError& error) {
            EXPECT_STREQ(error.what(), "Verzeichnis kann nicht erstellt werden");
        }
    };
    expectNoFolder([] { GetIni(IniFileName, "General", "QCheck", "10"); });
    expectNoFolder([] { SetIni(IniFileName, "General", "QCheck", "10"); });
    expectNoFolder([] { WriteLog("Service | Execute"); });
    expectNoFolder([] { GetIni("ServiceQuarvis.ini", "General", "QCheck", "10"); });
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

TEST_F(SettingsFileTest, SetIniCreatesFolderAndFileForItsOwnerOnly) {
    Install();
    SetIni(IniFileName, "SMTP", "To", "admin@example.org");
    EXPECT_EQ(GetIni(IniFileName, "SMTP", "To", ""), "admin@example.org");
    struct stat status {};
    ASSERT_EQ(stat(IniFileName.c_str(), &status), 0);
    // A new file gets mode 0600: read and write for its owner, nothing for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SettingsFileTest, SetIniRestrictsAnExistingReadableFile) {
    Install();
    folder_.Write("install/ServiceQuarvis.ini", "[General]\r\nQCheck=10\r\n");
    // Loosened to 0644 first, so the write has to tighten it back.
    ASSERT_EQ(chmod(IniFileName.c_str(), 0644), 0);
    SetIni(IniFileName, "General", "QCheck", "20");
    struct stat status {};
    ASSERT_EQ(stat(IniFileName.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(GetIni(IniFileName, "General", "QCheck", ""), "20");
}

TEST_F(SettingsFileTest, SetIniThatCannotWriteRaisesDocumentedTextAfterItsLogLine) {
    Install();
    // With a folder at the file's path the write fails. The log line naming section, key and value
    // is written before the error is thrown.
    std::filesystem::create_directories(IniFileName);  // a folder where the file should be
    DebugEnabled = true;
    try {
        SetIni(IniFileName, "General", "QCheck", "20");
        FAIL() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "In " + IniFileName + " kann nicht geschrieben werden");
    }
    EXPECT_NE(LogText().find("Internal | SetIni: " + IniFileName + " - General - QCheck - 20"),
              std::string::npos);
}

// The Password value is blanked in the log for writes and reads alike, with the key matched in any
// case, while other keys show their value. A read logs the value it returns, which is the default
// when the key is missing.
TEST_F(SettingsFileTest, DebugLinesNameEveryAccessButNeverThePassword) {
    Install();
    DebugEnabled = true;
    SetIni(IniFileName, "SMTP", "Password", "geheim");
    SetIni(IniFileName, "SMTP", "To", "admin@example.org");
    GetIni(IniFileName, "SMTP", "password", "");
    GetIni(IniFileName, "SMTP", "To", "");
    GetIni(IniFileName, "SMTP", "Subject", "Betreff");

    const std::vector<std::string> lines = Lines(LogText());
    const std::string prefix = "Internal | ";
    const std::string file = IniFileName;
    const std::vector<std::string> expectedEnds = {
        prefix + "SetIni: " + file + " - SMTP - Password -  - [LOG-MESSAGE]",
        prefix + "SetIni: " + file + " - SMTP - To - admin@example.org - [LOG-MESSAGE]",
        prefix + "GetIni: " + file + " - SMTP - password -  - [LOG-MESSAGE]",
        prefix + "GetIni: " + file + " - SMTP - To - admin@example.org - [LOG-MESSAGE]",
        prefix + "GetIni: " + file + " - SMTP - Subject - Betreff - [LOG-MESSAGE]"};
    ASSERT_EQ(lines.size(), expectedEnds.size()) << LogText();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].ends_with(" - " + expectedEnds[i])) << lines[i];
    }
    EXPECT_EQ(LogText().find("geheim"), std::string::npos);
}

TEST_F(SettingsFileTest, WithoutDebugModeNothingIsLogged) {
    Install();
    SetIni(IniFileName, "SMTP", "To", "x");
    GetIni(IniFileName, "SMTP", "To", "");
    EXPECT_FALSE(std::filesystem::exists(LogFileName));
}

TEST_F(SettingsFileTest, ReadableSettingsFileWithPasswordIsWarnedAbout) {
    Install();
    // Readable by the process's own group is how the daemon reads root's file (root:quarvis
    // 0640); any other group, or everyone, is warned about.
    const gid_t foreignGroup = getegid() == 65534 ? 0 : 65534;
    const struct {
        const char* content;
        mode_t mode;
        bool ownGroup;
        bool warned;
    } cases[] = {{"[SMTP]\r\nPassword=x\r\n", 0644, true, true},
                 {"[SMTP]\r\nPassword=x\r\n", 0604, true, true},
                 {"[SMTP]\r\nPassword=x\r\n", 0640, true, false},
                 {"[SMTP]\r\nPassword=x\r\n", 0640, false, true},
                 {"[SMTP]\r\nPassword=x\r\n", 0600, false, false},
                 {"[SMTP]\r\nPassword=\r\nTo=x\r\n", 0644, true, false}};
    for (const auto& c : cases) {
        folder_.Write("install/ServiceQuarvis.ini", c.content);
        ASSERT_EQ(chmod(IniFileName.c_str(), c.mode), 0);
        // Owner -1 leaves the owner as it is. When the group change fails the row is skipped,
        // which is accepted only when not running as root.
        if (!c.ownGroup && chown(IniFileName.c_str(), static_cast<uid_t>(-1), foreignGroup) != 0) {
            // Only root may give a file a group it is no member of.
            EXPECT_NE(geteuid(), 0u) << "chown: " << IniFileName;
            continue;
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(WarnIfSettingsReadableByOthers(), c.warned) << c.content << c.mode << c.ownGroup;
        const std::string warning = testing::internal::GetCapturedStderr();
        // The stderr text names the file exactly when the function reports a warning.
        EXPECT_EQ(warning.find(IniFileName) != std::string::npos, c.warned) << warning;
    }
    // In debug mode the warning also reaches the log.
    DebugEnabled = true;
    folder_.Write("install/ServiceQuarvis.ini", "[SMTP]\r\nPassword=x\r\n");
    ASSERT_EQ(chmod(IniFileName.c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(WarnIfSettingsReadableByOthers());
    testing::internal::GetCapturedStderr();
    EXPECT_NE(LogText().find(IniFileName), std::string::npos);
}

// The plain password has leading and trailing blanks and quotes, and it comes back altered. Its
// scrambled form holds only units of 0xA0 and above, so it comes back whole and unscrambles to the
// original.
TEST_F(SettingsFileTest, ScrambledPasswordSurvivesTheSettingsFileWherePlainOneDoesNot) {
    Install();
    const std::string password = " \"it's\" pa ss ";
    SetIni(IniFileName, "SMTP", "Password", ScramblePassword(password));
    EXPECT_EQ(ScramblePassword(GetIni(IniFileName, "SMTP", "Password", "")), password);
    SetIni(IniFileName, "SMTP", "Password", password);
    EXPECT_NE(GetIni(IniFileName, "SMTP", "Password", ""), password);
}

}  // namespace
