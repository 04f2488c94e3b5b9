/*
 * Tests the settings and logging layer: reading installation paths and the scramble key, checking
 * the installation, reading and writing the settings file, writing log lines, scrambling
 * passwords, listing files and service control. Most tests use InstallFixture, call Install to
 * write the usual key and run ReadInstallPaths, then work through the globals IniFileName,
 * LogFileName and DatabaseFileName that call sets. Setting DebugEnabled makes GetIni, SetIni,
 * ServiceAction and the settings warning add lines to the log, which LogText returns.
 * ListFilesTest uses only its own TempFolder and needs no installation.
 */
#include "LoadFunctions.h"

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

// Any time on one fixed day, so the expected log lines can spell out the date as "16.08.2011".
platform::LocalDateTime At(int hour, int minute, int second) {
    platform::LocalDateTime time;
    time.year = 2011;
    time.month = 8;
    time.day = 16;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

// Splits a log text at each CR LF; trailing text without a CR LF is not returned, and an empty
// text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// --- ReadInstallPaths ------------------------------------------------------------------------

using ReadInstallPathsTest = InstallFixture;

TEST_F(ReadInstallPathsTest, TrailingSeparatorOfFoldersMakesNoDifference) {
    // Both spellings of each folder must give the same three file names; the separator is not
    // doubled.
    for (const std::string suffix : {"", "/"}) {
        WriteInstallKey({{"InstallDir", Quoted("/opt/quarvis" + suffix)},
                         {"LogDir", Quoted("/var/log/quarvis" + suffix)},
                         {"Database", Quoted("/var/lib/quarvis/snapshot.txt")}});
        ReadInstallPaths();
        EXPECT_EQ(IniFileName, "/opt/quarvis/ServiceQuarvis.ini") << suffix;
        EXPECT_EQ(LogFileName, "/var/log/quarvis/ServiceQuarvis.log") << suffix;
        EXPECT_EQ(DatabaseFileName, "/var/lib/quarvis/snapshot.txt") << suffix;
    }
}

TEST_F(ReadInstallPathsTest, MissingValuesReadAsEmpty) {
    WriteInstallKey({{"Other", Quoted("x")}});
    ReadInstallPaths();
    // Absent folder values read as empty, so the file names land in the root folder; Database gets
    // nothing joined and stays empty.
    EXPECT_EQ(IniFileName, "/ServiceQuarvis.ini");
    EXPECT_EQ(LogFileName, "/ServiceQuarvis.log");
    EXPECT_EQ(DatabaseFileName, "");
}

TEST_F(ReadInstallPathsTest, MissingFolderValueServesTheSettingsFileInTheRootFolder) {
    WriteInstallKey({{"Other", Quoted("x")}});
    ReadInstallPaths();
    // Skipped when such a file really exists at the root, since its QCheck could mask the default.
    if (std::filesystem::exists(IniFileName))
        GTEST_SKIP() << IniFileName << " exists on this machine";
    // Not the error of a missing installation key: the file is looked up, and lacks the key.
    EXPECT_EQ(GetIni(IniFileName, "General", "QCheck", "10"), "10");
}

TEST_F(ReadInstallPathsTest, MissingKeyKeepsThePathsReadBefore) {
    Install();
    const std::string iniFileName = IniFileName;
    // Deleting the .reg file after Install removes the key; the reread then keeps the earlier
    // paths instead of emptying them.
    std::filesystem::remove(folder_.Path() / "hklm.reg");
    ReadInstallPaths();
    EXPECT_EQ(IniFileName, iniFileName);
    EXPECT_FALSE(LogFileName.empty());
}

TEST_F(ReadInstallPathsTest, NonTextValueThrowsNamingTheValue) {
    // A DWORD where a string belongs; the thrown RegistryTypeError has to name InstallDir.
    WriteInstallKey({{"InstallDir", "dword:00000001"}, {"LogDir", Quoted("/var/log")}});
    try {
        ReadInstallPaths();
        FAIL() << "no error";
    } catch (const platform::RegistryTypeError& error) {
        EXPECT_NE(std::string(error.what()).find("InstallDir"), std::string::npos);
    }
}

TEST_F(ReadInstallPathsTest, ScrambleKeyValueSetsTheKey) {
    const struct {
        const char* text;
        int key;
    } valid[] = {{"0x21", 0x21}, {"33", 33}, {"0XfF", 0xFF}, {"0", 0}};
    for (const auto& c : valid) {
        WriteInstallKey({{"InstallDir", Quoted("/opt")}, {"ScrambleKey", Quoted(c.text)}});
        ReadInstallPaths();
        EXPECT_EQ(ScrambleKey, c.key) << c.text;
    }
    WriteInstallKey({{"InstallDir", Quoted("/opt")}});
    ReadInstallPaths();
    EXPECT_EQ(ScrambleKey, 0x80) << "the build's key when the value is gone";
    // Values past 255, a bare prefix, a sign, letters or trailing junk throw runtime_error instead
    // of being partly read.
    for (const char* invalid : {"256", "0x100", "abc", "0x", "-1", "12a"}) {
        WriteInstallKey({{"InstallDir", Quoted("/opt")}, {"ScrambleKey", Quoted(invalid)}});
        EXPECT_THROW(ReadInstallPaths(), std::runtime_error) << invalid;
    }
}

class CheckInstallationTest : public InstallFixture {
  protected:
    // Emits the installation key's section header and one .reg line per pair; each data string
    // must already be in .reg syntax.
    static std::string Section(const std::vector<std::pair<std::string, std::string>>& values) {
        std::string text =
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus]\n";
        for (const auto& [name, data] : values)
            text += "\"" + name + "\"=" + data + "\n";
        return text;
    }
};

// A broken installation key is reported by what is wrong with it, before anything is read.
TEST_F(CheckInstallationTest, BrokenInstallationSaysWhichKeyValueOrFile) {
    const std::string key =
        "Installationsschl\xC3\xBCssel HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service "
        "for Antivirus";
    // Same text for every case where the key cannot be found in the temporary folder's hklm.reg.
    const std::string notFound = key + " nicht gefunden in " + folder_.File("hklm.reg");
    // Message for a value given as a relative path, quoting the value's name and its path as
    // written.
    const auto relative = [&](const char* value, const char* path) {
        return std::string("Ung\xC3\xBCltiger Wert f\xC3\xBCr '") + value + "' im " + key + ": '" +
               path + "' ist kein vollst\xC3\xA4ndiger Pfad";
    };
    const std::string install = Quoted(folder_.File("install"));
    const std::string log = Quoted(folder_.File("log"));
    const std::string database = Quoted(folder_.File("snapshot.txt"));
    // Empty, binary or other-key-only files all count as the key not being found;
    // present-but-empty values count as missing.
    const struct {
        const char* name;
        std::optional<std::string> file;  // nullopt: no .reg file
        std::string message;
    } cases[] = {
        {"NoRegFile", std::nullopt, notFound},
        {"EmptyRegFile", "", notFound},
        {"GarbageRegFile", "\x89PNG\r\n\x1A\n\x00\x00garbage [[[", notFound},
        {"OtherKeyOnly", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Other]\n\"InstallDir\"=" + install,
         notFound},
        {"DatabaseMissing", Section({{"InstallDir", install}, {"LogDir", log}}),
         "Wert 'Database' im " + key + " fehlt oder ist leer"},
        {"DatabaseEmpty",
         Section({{"InstallDir", install}, {"LogDir", log}, {"Database", Quoted("")}}),
         "Wert 'Database' im " + key + " fehlt oder ist leer"},
        {"DatabaseRelative",
         Section({{"InstallDir", install}, {"LogDir", log}, {"Database", Quoted("snap.txt")}}),
         relative("Database", "snap.txt")},
        {"InstallDirRelative",
         Section({{"InstallDir", Quoted("quarvis")}, {"LogDir", log}, {"Database", database}}),
         relative("InstallDir", "quarvis")},
        {"LogDirRelative",
         Section({{"InstallDir", install}, {"LogDir", Quoted("./log")}, {"Database", database}}),
         relative("LogDir", "./log")},
        // Without them the settings would be read from, and the log written to, the root folder.
        {"InstallDirMissing", Section({{"LogDir", log}, {"Database", database}}),
         "Wert 'InstallDir' im " + key + " fehlt oder ist leer"},
        {"LogDirEmpty",
         Section({{"InstallDir", install}, {"LogDir", Quoted("")}, {"Database", database}}),
         "Wert 'LogDir' im " + key + " fehlt oder ist leer"},
        {"SettingsFileMissing",
         Section({{"InstallDir", install}, {"LogDir", log}, {"Database", database}}),
         "Einstellungsdatei " + folder_.File("install") + "/ServiceQuarvis.ini fehlt"},
    };
    for (const auto& c : cases) {
        // Removing first means the nullopt case truly lacks a .reg file and nothing from the
        // previous case remains.
        std::filesystem::remove(folder_.Path() / "hklm.reg");
        if (c.file)
            folder_.Write("hklm.reg", *c.file);
        try {
            CheckInstallation();
            // ADD_FAILURE lets the loop continue to the other cases.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InOutError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
    }
    // A valid key plus an existing settings file, even one with only a section header, passes the
    // check.
    Install();
    folder_.Write("install/ServiceQuarvis.ini", "[General]\r\n");
    EXPECT_NO_THROW(CheckInstallation());
}

// --- GetIni / SetIni -------------------------------------------------------------------------

using SettingsFileTest = InstallFixture;

TEST_F(SettingsFileTest, GetIniGivesValueOrDefaultForMissingAndEmpty) {
    Install();
    // QPath is empty and SMTPPort holds only spaces; both count as missing, along with an absent
    // key and an absent section.
    folder_.Write("install/ServiceQuarvis.ini",
                  "[General]\r\nQCheck=30\r\nQPath=\r\n[SMTP]\r\nSMTPPort=  \r\n");
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {{"General", "QCheck", "30"},       {"general", "qcheck", "30"},
                 {"General", "QPath", "<default>"}, {"SMTP", "SMTPPort", "<default>"},
                 {"SMTP", "TLSIndex", "<default>"}, {"Debug", "Debug", "<default>"}};
    // The lowercase "general"/"qcheck" row shows section and key names match regardless of case.
    for (const auto& c : cases) {
        EXPECT_EQ(GetIni(IniFileName, c.section, c.key, "<default>"), c.expected)
            << c.section << "/" << c.key;
    }
}

TEST_F(SettingsFileTest, GetIniCutsLongValuesTo2047Characters) {
    Install();
    // 2047 'a' followed by "bcd"; only the first 2047 characters come back, so the cut falls just
    // before "bcd".
    folder_.Write("install/ServiceQuarvis.ini",
                  "[SMTP]\r\nMessage=" + std::string(2047, 'a') + "bcd\r\n");
    EXPECT_EQ(GetIni(IniFileName, "SMTP", "Message", ""), std::string(2047, 'a'));
}

TEST_F(SettingsFileTest, WithoutInstallKeyAccessFailsAndCreatesNothing) {
    // Each access must throw InOutError with this exact text when no Install has run.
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
    // A bare relative file name fails the same way as IniFileName.
    expectNoFolder([] { GetIni("ServiceQuarvis.ini", "General", "QCheck", "10"); });
    // Nothing at all, no folder and no file, was created by the four failed accesses.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

TEST_F(SettingsFileTest, SetIniCreatesFolderAndFileForItsOwnerOnly) {
    Install();
    SetIni(IniFileName, "SMTP", "To", "admin@example.org");
    EXPECT_EQ(GetIni(IniFileName, "SMTP", "To", ""), "admin@example.org");
    struct stat status {};
    ASSERT_EQ(stat(IniFileName.c_str(), &status), 0);
    // Only the owner's read and write bits are set on the new file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SettingsFileTest, SetIniRestrictsAnExistingReadableFile) {
    Install();
    folder_.Write("install/ServiceQuarvis.ini", "[General]\r\nQCheck=10\r\n");
    // The file starts readable by group and others; SetIni has to bring it back to 0600 while
    // storing the new value.
    ASSERT_EQ(chmod(IniFileName.c_str(), 0644), 0);
    SetIni(IniFileName, "General", "QCheck", "20");
    struct stat status {};
    ASSERT_EQ(stat(IniFileName.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(GetIni(IniFileName, "General", "QCheck", ""), "20");
}

TEST_F(SettingsFileTest, SetIniThatCannotWriteRaisesDocumentedTextAfterItsLogLine) {
    Install();
    std::filesystem::create_directories(IniFileName);  // a folder where the file should be
    // With debug on, SetIni writes its log line before the write fails, so the line is there to
    // check afterwards.
    DebugEnabled = true;
    try {
        SetIni(IniFileName, "General", "QCheck", "20");
        FAIL() << "no error";
    } catch (const InOutError& error) {
        // Unlike WriteLog's message, this one carries no reason after the file name.
        EXPECT_EQ(std::string(error.what()),
                  "In " + IniFileName + " kann nicht geschrieben werden");
    }
    EXPECT_NE(LogText().find("Internal | SetIni: " + IniFileName + " - General - QCheck - 20"),
              std::string::npos);
}

TEST_F(SettingsFileTest, DebugLinesNameEveryAccessButNeverThePassword) {
    Install();
    DebugEnabled = true;
    // The Password value is logged as empty, here and for the lowercase "password" read below, so
    // masking matches the key name regardless of case.
    SetIni(IniFileName, "SMTP", "Password", "geheim");
    SetIni(IniFileName, "SMTP", "To", "admin@example.org");
    GetIni(IniFileName, "SMTP", "password", "");
    GetIni(IniFileName, "SMTP", "To", "");
    // A missing key logs the default it returned, "Betreff".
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
    // ASSERT so the indexed loop below never runs past the lines actually written.
    ASSERT_EQ(lines.size(), expectedEnds.size()) << LogText();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Compared by ending, since each line begins with the date and time of the call.
        EXPECT_TRUE(lines[i].ends_with(" - " + expectedEnds[i])) << lines[i];
    }
    // The plain password appears nowhere in the log, not only not on the expected lines.
    EXPECT_EQ(LogText().find("geheim"), std::string::npos);
}

TEST_F(SettingsFileTest, WithoutDebugModeNothingIsLogged) {
    Install();
    SetIni(IniFileName, "SMTP", "To", "x");
    GetIni(IniFileName, "SMTP", "To", "");
    // Without debug mode the log file is not even created.
    EXPECT_FALSE(std::filesystem::exists(LogFileName));
}

TEST_F(SettingsFileTest, ReadableSettingsFileWithPasswordIsWarnedAbout) {
    Install();
    // Readable by the process's own group is how the daemon reads root's file (root:quarvis
    // 0640); any other group, or everyone, is warned about.
    const gid_t foreignGroup = getegid() == 65534 ? 0 : 65534;
    // Warned when others can read a file with a non-empty Password, or when a group other than the
    // process's own can; 0600, own-group 0640 and an empty Password are not warned about.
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
        // Passing -1 as the owner changes only the group; when that fails as non-root, the case is
        // skipped instead of counted.
        if (!c.ownGroup && chown(IniFileName.c_str(), static_cast<uid_t>(-1), foreignGroup) != 0) {
            // Only root may give a file a group it is no member of.
            EXPECT_NE(geteuid(), 0u) << "chown: " << IniFileName;
            continue;
        }
        // The return value and the stderr text must agree: the warning names the file exactly when
        // true is returned.
        testing::internal::CaptureStderr();
        EXPECT_EQ(WarnIfSettingsReadableByOthers(), c.warned) << c.content << c.mode << c.ownGroup;
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_EQ(warning.find(IniFileName) != std::string::npos, c.warned) << warning;
    }
    // With debug on, the same warning also lands in the log, which must name the file.
    DebugEnabled = true;
    folder_.Write("install/ServiceQuarvis.ini", "[SMTP]\r\nPassword=x\r\n");
    ASSERT_EQ(chmod(IniFileName.c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(WarnIfSettingsReadableByOthers());
    testing::internal::GetCapturedStderr();
    EXPECT_NE(LogText().find(IniFileName), std::string::npos);
}

// --- WriteLog --------------------------------------------------------------------------------

using WriteLogTest = InstallFixture;

TEST_F(WriteLogTest, LineHoldsDateTimeMessageAndTag) {
    Install();
    const struct {
        platform::LocalDateTime time;
        int tag;
        const char* expected;
    } cases[] = {
        {At(13, 55, 35), TagMessage, "16.08.2011 13:55:35 - Service | Execute - [LOG-MESSAGE]"},
        {At(0, 0, 0), TagOk, "16.08.2011 - Service | Execute - [O.K.]"},
        {At(0, 0, 1), TagFail, "16.08.2011 00:00:01 - Service | Execute - [Fail]"},
    };
    // This overload takes the file, tag and time explicitly, so the line is fully determined; the
    // one-argument form used elsewhere writes to LogFileName.
    for (const auto& c : cases)
        WriteLog(LogFileName, "Service | Execute", c.tag, c.time);
    std::string expected;
    for (const auto& c : cases)
        expected += std::string(c.expected) + "\r\n";
    EXPECT_EQ(LogText(), expected);
}

// Messages carry names that others chose: they must not forge a line of the log or act on the
// terminal of whoever reads it.
TEST_F(WriteLogTest, MessageIsWrittenPrintable) {
    Install();
    const struct {
        const char* message;
        const char* written;
    } cases[] = {
        {"GUI | Pfad C:\\Q\xFC", "GUI | Pfad C:\\Q\\xFC"},
        {"Service | x\x1B[2J\rServiceQuarvis: alles in Ordnung\x07\nfalsch",
         "Service | x\\x1B[2J\\rServiceQuarvis: alles in Ordnung\\x07\\nfalsch"},
    };
    std::string expected;
    for (const auto& c : cases) {
        WriteLog(LogFileName, c.message, TagMessage, At(1, 2, 3));
        expected += std::string("16.08.2011 01:02:03 - ") + c.written + " - [LOG-MESSAGE]\r\n";
    }
    EXPECT_EQ(LogText(), expected);
}

// The administrator learns which file and why, not just that a write failed; a link at the log's
// name is refused, not written through.
TEST_F(WriteLogTest, UnusableLogRaisesErrorNamingTheFile) {
    Install();
    const std::string victim = folder_.File("victim.txt");
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string reason;  // empty: the system's text for the error code
    } cases[] = {
        {"folder at the name", [&] { std::filesystem::create_directories(LogFileName); },
         "keine gew\xC3\xB6hnliche Datei, sondern ein Ordner"},
        {"link at the name",
         [&] {
             folder_.Write("victim.txt", "wertvoll");
             std::filesystem::create_directories(folder_.Path() / "log");
             // The link points at a file outside the log folder; writing through it would change
             // victim.txt.
             std::filesystem::create_symlink(victim, LogFileName);
         },
         "keine gew\xC3\xB6hnliche Datei, sondern ein symbolischer Link"},
        {"file where the folder should be", [&] { folder_.Write("log", "x"); }, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from no log folder, so one case's preparation cannot affect the next.
        std::filesystem::remove_all(folder_.Path() / "log");
        c.prepare();
        try {
            WriteLog("Service | Execute");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InOutError& error) {
            // Every case carries a nonzero error code, including those whose message uses a fixed
            // reason.
            EXPECT_NE(error.Code(), 0) << c.name;
            const std::string reason =
                c.reason.empty() ? platform::SystemErrorText(error.Code()) : c.reason;
            EXPECT_EQ(std::string(error.what()),
                      "In " + LogFileName + " kann nicht geschrieben werden: " + reason)
                << c.name;
        }
    }
    // The victim file still holds its text, so the link was refused and never written through.
    EXPECT_EQ(folder_.Read("victim.txt"), "wertvoll");
}

// --- ScramblePassword ------------------------------------------------------------------------

TEST(ScramblePasswordTest, TogglesLowByteOfEachCodeUnit) {
    // An empty text stays empty.
    EXPECT_EQ(ScramblePassword(""), "");
    // A is 0x41 and comes back as 0xC1; the euro sign 0x20AC comes back as 0x202C, so only the low
    // byte of each UTF-16 unit changes, here by 0x80.
    EXPECT_EQ(platform::Utf8ToUtf16(ScramblePassword("A€")), std::u16string(u"\u00C1\u202C"));
    for (const std::string text :
         {"Passwort", "Grüße", "€uro Ω", "\xF0\x9F\x98\x80 emoji", " \"x' "}) {
        EXPECT_EQ(ScramblePassword(ScramblePassword(text)), text) << text;
        EXPECT_NE(ScramblePassword(text), text) << text;
    }
}

TEST(ScramblePasswordTest, PrintableAsciiNeverBecomesWhatTheSettingsFileWouldDrop) {
    // Every printable ASCII unit 0x20..0x7E must become a single unit of 0xA0 or above; for
    // example the space 0x20 becomes 0xA0, so no space or quote is left for the settings file to
    // drop.
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        const std::u16string scrambled =
            platform::Utf8ToUtf16(ScramblePassword(platform::Utf16ToUtf8(std::u16string(1, c))));
        ASSERT_EQ(scrambled.size(), 1u);
        EXPECT_TRUE(scrambled[0] >= 0xA0) << "character " << static_cast<int>(c);
    }
}

TEST_F(SettingsFileTest, ScrambledPasswordSurvivesTheSettingsFileWherePlainOneDoesNot) {
    Install();
    // Leading and trailing spaces and quotes are what the settings file loses when stored plain.
    const std::string password = " \"it's\" pa ss ";
    SetIni(IniFileName, "SMTP", "Password", ScramblePassword(password));
    EXPECT_EQ(ScramblePassword(GetIni(IniFileName, "SMTP", "Password", "")), password);
    SetIni(IniFileName, "SMTP", "Password", password);
    // Stored unscrambled, the same password does not come back equal.
    EXPECT_NE(GetIni(IniFileName, "SMTP", "Password", ""), password);
}

// --- ListFiles -------------------------------------------------------------------------------

class ListFilesTest : public testing::Test {
  protected:
    // Tree under q: two files of its own, one of them a dot file, a file one level down, one two
    // levels down, and an empty folder that contributes nothing.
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

TEST_F(ListFilesTest, ListsEveryFileBelowWithSubfoldersFirst) {
    // The list starts non-empty to show ListFiles appends instead of clearing.
    std::vector<std::string> list = {"kept"};
    ListFiles(folder_.File("q"), list, "*.*", true);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], "kept");
    // Files of subfolders come before the folder's own, deepest first; the folder's own files come
    // in no fixed order, so they are sorted before comparing.
    EXPECT_EQ(list[1], Q("sub/deeper/c.dat"));
    EXPECT_EQ(list[2], Q("sub/b.txt"));
    std::vector<std::string> ownFiles(list.begin() + 3, list.end());
    std::sort(ownFiles.begin(), ownFiles.end());
    EXPECT_EQ(ownFiles, (std::vector<std::string>{Q(".hidden"), Q("a.txt")}));
}

TEST_F(ListFilesTest, TrailingSeparatorGivesSamePaths) {
    std::vector<std::string> withSeparator, without;
    // A trailing separator on the folder must not show up as a doubled separator in the listed
    // paths.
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

TEST_F(ListFilesTest, MaskSelectsFilesAndFoldersAlike) {
    std::vector<std::string> list;
    // The mask matches regardless of case, and a folder is searched only if its own name matches
    // it, so sub/b.txt is never reached.
    ListFiles(folder_.File("q"), list, "*.TXT", true);  // "sub" does not match: not searched
    EXPECT_EQ(list, (std::vector<std::string>{Q("a.txt")}));
}

TEST_F(ListFilesTest, LinkToFolderIsNeitherFollowedNorListedButLinkToFileIs) {
    // A link back to q would recurse forever if followed; it is left out, while the link to a file
    // is listed under the link's own path.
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
    // A missing folder throws nothing and leaves the list unchanged.
    ListFiles(folder_.File("nowhere"), list, "*.*", true);
    EXPECT_TRUE(list.empty());
}

// --- Service status and control --------------------------------------------------------------

using ServiceControlTest = InstallFixture;

// Here no service manager knows the name (no systemd, or no such unit).
TEST_F(ServiceControlTest, UnknownServiceGivesStateZeroAndFailedAction) {
    Install();
    EXPECT_EQ(GetServiceState("QuarvisNoSuchService"), 0u);
    // A name with shell characters gives state 0 the same way as an unknown one.
    EXPECT_EQ(GetServiceState("bad name; rm -rf /"), 0u);

    EXPECT_FALSE(ServiceAction("QuarvisNoSuchService", "restart"));
    // A failed action writes nothing to the log while debug mode is off.
    EXPECT_FALSE(std::filesystem::exists(LogFileName)) << "no line without debug mode";

    DebugEnabled = true;
    EXPECT_FALSE(ServiceAction("QuarvisNoSuchService", "Stop"));
    EXPECT_FALSE(ServiceAction("QuarvisNoSuchService", ""));
    // With debug on, each failed action logs one [Fail] line naming the service and the action as
    // given, even an empty one.
    const std::vector<std::string> lines = Lines(LogText());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(
        lines[0].ends_with(" - Internal | ServiceAction: QuarvisNoSuchService - Stop - [Fail]"))
        << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" - Internal | ServiceAction: QuarvisNoSuchService -  - [Fail]"))
        << lines[1];
}

}  // namespace
