// A throwaway installation in a temporary folder, for every test that needs one: the
// installation key in a .reg file of its own (QUARVIS_HKLM names it while the object lives), the
// settings file and the debug log below it. The key is written as raw .reg text, so that a test
// can also hand the programs a broken one.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"

class TestInstallation {
  public:
    // Makes the folder and points QUARVIS_HKLM at its (not yet written) registry file; the
    // install paths and the debug mode LoadFunctions remembers are forgotten, here and at the end.
    TestInstallation();
    ~TestInstallation();
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    const TempFolder& Folder() const { return folder_; }
    std::filesystem::path Root() const { return folder_.Path(); }
    std::filesystem::path RegistryFile() const { return Root() / "hklm.reg"; }
    std::filesystem::path SettingsFile() const { return Root() / "install" / "ServiceQuarvis.ini"; }
    std::filesystem::path LogFile() const { return Root() / "log" / "ServiceQuarvis.log"; }

    // Writes the installation key anew with exactly these values: "name", registry data as a .reg
    // file holds it (quoted text, dword:...).
    void WriteInstallKey(const std::vector<std::pair<std::string, std::string>>& values) const;
    // The usual key: the settings file in "install", the debug log in "log", the snapshot file at
    // database (a path of the caller's choice, it need not be below the folder).
    void WriteUsualInstallKey(const std::string& database) const;
    static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

    // Writes the settings file anew with exactly these bytes.
    void WriteSettings(const std::string& text) const;
    struct Setting {
        std::string section, key, value;
    };
    // Writes the settings file anew: the sections General, SMTP and Debug, each with its values.
    void WriteSettings(const std::vector<Setting>& settings) const;

    std::string LogText() const { return TempFolder::ReadFile(LogFile()); }
    // The message part of every debug log line ("date time - message - tag").
    std::vector<std::string> LogMessages() const;

  private:
    TempFolder folder_;
};
