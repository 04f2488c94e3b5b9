/*
 * Tests ReadInstallPaths and CheckInstallation against an installation key written as hklm.reg
 * into the fixture's temporary folder. ReadInstallPaths fills the globals IniFileName,
 * LogFileName, DatabaseFileName and ScrambleKey, which each test reads right after the call.
 * CheckInstallation reports a broken key or a missing settings file by throwing InOutError with a
 * German message, which the tests compare in full.
 */
#include "InstallPaths.h"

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

using ReadInstallPathsTest = InstallFixture;

TEST_F(ReadInstallPathsTest, TrailingSeparatorOfFoldersMakesNoDifference) {
    // The same folders with and without a trailing "/" must yield identical file names, so the
    // separator is never doubled when the file name is joined on.
    for (const std::string suffix : {"", "/"}) {
        WriteInstallKey({{"InstallDir", Quoted("/opt/quarvis" + suffix)},
                         {"LogDir", Quoted("/var/log/quarvis" + suffix)},
                         {"Database", Quoted("/var/lib/quarvis/snapshot.txt")}});
        // Each pass rewrites the key before reading, so the globals reflect only this pass's
        // values.
        ReadInstallPaths();
        EXPECT_EQ(IniFileName, "/opt/quarvis/ServiceQuarvis.ini") << suffix;
        EXPECT_EQ(LogFileName, "/var/log/quarvis/ServiceQuarvis.log") << suffix;
        EXPECT_EQ(DatabaseFileName, "/var/lib/quarvis/snapshot.txt") << suffix;
    }
}

TEST_F(ReadInstallPathsTest, MissingValuesReadAsEmpty) {
    WriteInstallKey({{"Other", Quoted("x")}});
    ReadInstallPaths();
    // With both folder values absent they read as empty, and joining gives a name in the root
    // folder; Database has nothing joined onto it, so it stays "".
    EXPECT_EQ(IniFileName, "/ServiceQuarvis.ini");
    EXPECT_EQ(LogFileName, "/ServiceQuarvis.log");
    EXPECT_EQ(DatabaseFileName, "");
}

TEST_F(ReadInstallPathsTest, MissingFolderValueServesTheSettingsFileInTheRootFolder) {
    WriteInstallKey({{"Other", Quoted("x")}});
    ReadInstallPaths();
    // A real /ServiceQuarvis.ini on the machine could hold QCheck, so the default could not be
    // told apart from a read value.
    if (std::filesystem::exists(IniFileName))
        GTEST_SKIP() << IniFileName << " exists on this machine";
    // Not the error of a missing installation key: the file is looked up, and lacks the key.
    EXPECT_EQ(GetIni(IniFileName, "General", "QCheck", "10"), "10");
}

TEST_F(ReadInstallPathsTest, MissingKeyKeepsThePathsReadBefore) {
    Install();
    const std::string iniFileName = IniFileName;
    // Install has already filled the globals; with the .reg file gone, the second read leaves them
    // as they were instead of clearing them.
    std::filesystem::remove(folder_.Path() / "hklm.reg");
    ReadInstallPaths();
    EXPECT_EQ(IniFileName, iniFileName);
    EXPECT_FALSE(LogFileName.empty());
}

TEST_F(ReadInstallPathsTest, NonTextValueThrowsNamingTheValue) {
    // A .reg DWORD instead of a quoted string, so reading InstallDir as text must fail with a
    // RegistryTypeError whose message names that value.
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
    // Everything that is not one byte in 0..255 throws: 256 and 0x100 overflow, "0x" has no
    // digits, and a sign or trailing letters are rejected rather than partly parsed.
    for (const char* invalid : {"256", "0x100", "abc", "0x", "-1", "12a"}) {
        WriteInstallKey({{"InstallDir", Quoted("/opt")}, {"ScrambleKey", Quoted(invalid)}});
        EXPECT_THROW(ReadInstallPaths(), std::runtime_error) << invalid;
    }
}

class CheckInstallationTest : public InstallFixture {
  protected:
    // Builds .reg text with the installation key's section header and one "name"=data line per
    // pair; data must already be in .reg form, such as a Quoted string.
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
    // The not-found message names the hklm.reg path in the temporary folder, so it reads the same
    // for every case where the key cannot be found.
    const std::string notFound = key + " nicht gefunden in " + folder_.File("hklm.reg");
    // Message for a value that is present but not an absolute path; the path is quoted exactly as
    // it was written.
    const auto relative = [&](const char* value, const char* path) {
        return std::string("Ung\xC3\xBCltiger Wert f\xC3\xBCr '") + value + "' im " + key + ": '" +
               path + "' ist kein vollst\xC3\xA4ndiger Pfad";
    };
    const std::string install = Quoted(folder_.File("install"));
    const std::string log = Quoted(folder_.File("log"));
    const std::string database = Quoted(folder_.File("snapshot.txt"));
    // An empty file, a binary one and one holding only another key all give the same not-found
    // message, so an unreadable file is not told apart from an absent key.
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
        // Each case starts with no hklm.reg, so the nullopt case really has none and no earlier
        // case's file leaks in.
        std::filesystem::remove(folder_.Path() / "hklm.reg");
        if (c.file)
            folder_.Write("hklm.reg", *c.file);
        try {
            CheckInstallation();
            // ADD_FAILURE rather than FAIL, so the remaining cases still run after one that does
            // not throw.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InOutError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
    }
    // With the usual key in place, CheckInstallation still needs the settings file; one holding
    // just a [General] header is enough to pass.
    Install();
    folder_.Write("install/ServiceQuarvis.ini", "[General]\r\n");
    EXPECT_NO_THROW(CheckInstallation());
}

}  // namespace
