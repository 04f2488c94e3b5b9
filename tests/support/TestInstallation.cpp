/*
 * Sets up and tears down a throwaway installation. The constructor switches to registry files,
 * points QUARVIS_HKLM at the folder's .reg file and clears the remembered install state, and the
 * destructor unsets the variable and clears that state again. The writers build raw .reg text and
 * settings text with CR LF line ends, and LogMessages cuts the message out of each debug log line.
 */
#include "TestInstallation.h"

#include <stdlib.h>

#include <sstream>

#include "LoadFunctions.h"
#include "RegistryFiles.h"

namespace {

// What a previous test left in LoadFunctions must not leak into the next one.
void ForgetInstallation() {
    IniFileName.clear();
    LogFileName.clear();
    DatabaseFileName.clear();
    DebugEnabled = false;
    ScrambleKey = 0x80;
}

}  // namespace

TestInstallation::TestInstallation() {
    UseQuarvisRegistryFiles();
    // Overwrite is set, so a value left in the outer environment is replaced.
    setenv("QUARVIS_HKLM", RegistryFile().c_str(), 1);
    ForgetInstallation();
}

TestInstallation::~TestInstallation() {
    unsetenv("QUARVIS_HKLM");
    ForgetInstallation();
}

void TestInstallation::WriteInstallKey(
    const std::vector<std::pair<std::string, std::string>>& values) const {
    std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus]\r\n";
    // The data goes in raw; for example, {"Debug", "dword:00000001"} gives the line
    // "Debug"=dword:00000001.
    for (const auto& [name, data] : values)
        text += "\"" + name + "\"=" + data + "\r\n";
    TempFolder::WriteFile(RegistryFile(), text);
}

void TestInstallation::WriteUsualInstallKey(const std::string& database) const {
    WriteInstallKey({{"InstallDir", Quoted(folder_.File("install"))},
                     {"LogDir", Quoted(folder_.File("log"))},
                     {"Database", Quoted(database)}});
}

void TestInstallation::WriteSettings(const std::string& text) const {
    TempFolder::WriteFile(SettingsFile(), text);
}

void TestInstallation::WriteSettings(const std::vector<Setting>& settings) const {
    std::string text;
    // All three sections are always written in this order, even when empty. A setting whose
    // section is none of them is left out.
    for (const char* section : {"General", "SMTP", "Debug"}) {
        text += std::string("[") + section + "]\r\n";
        for (const Setting& setting : settings) {
            if (setting.section == section)
                text += setting.key + "=" + setting.value + "\r\n";
        }
    }
    WriteSettings(text);
}

std::vector<std::string> TestInstallation::LogMessages() const {
    std::vector<std::string> messages;
    std::istringstream lines(LogText());
    for (std::string line; std::getline(lines, line);) {
        // Given "16.08.2011 13:55:35 - Sent - SMTP", the first and last " - " bound "Sent". A
        // message that itself holds " - " stays whole, and a line with a single separator is
        // skipped because last equals first.
        const auto first = line.find(" - ");
        const auto last = line.rfind(" - ");
        if (first != std::string::npos && last > first)
            messages.push_back(line.substr(first + 3, last - first - 3));
    }
    return messages;
}
