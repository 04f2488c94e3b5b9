// A temporary installation: the installation key in a .reg file of its own (QUARVIS_HKLM),
// and folders for the settings file, the debug log and the snapshot.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "LoadFunctions.h"
#include "RegistryFiles.h"
#include "temp_folder.h"

class InstallFixture : public testing::Test {
  protected:
    void SetUp() override {
        UseQuarvisRegistryFiles();
        setenv("QUARVIS_HKLM", folder_.File("hklm.reg").c_str(), 1);
        IniFileName.clear();
        LogFileName.clear();
        DatabaseFileName.clear();
        DebugEnabled = false;
        ScrambleKey = 0x80;
    }
    void TearDown() override {
        unsetenv("QUARVIS_HKLM");
        DebugEnabled = false;
        ScrambleKey = 0x80;
    }

    // Values of the installation key, each line "name", "registry data" (quoted text or dword).
    void WriteInstallKey(const std::vector<std::pair<std::string, std::string>>& values) {
        std::string text =
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus]\n";
        for (const auto& [name, data] : values)
            text += "\"" + name + "\"=" + data + "\n";
        folder_.Write("hklm.reg", text);
    }
    static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

    // The usual installation below the temporary folder; ReadInstallPaths has run.
    void Install() {
        WriteInstallKey({{"InstallDir", Quoted(folder_.File("install"))},
                         {"LogDir", Quoted(folder_.File("log"))},
                         {"Database", Quoted(folder_.File("data/snapshot.txt"))}});
        ReadInstallPaths();
    }
    std::string LogText() const { return folder_.Read("log/ServiceQuarvis.log"); }

    TempFolder folder_;
};
