// The service's tests on a throwaway installation (tests/support), with the watched folder and
// the snapshot file's folder made and the settings file naming the watched folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LoadFunctions.h"
#include "TestInstallation.h"

class ServiceFixture : public testing::Test {
  public:
    static void WriteText(const std::filesystem::path& path, const std::string& text) {
        TempFolder::WriteFile(path, text);
    }
    static std::string ReadText(const std::filesystem::path& path) {
        return TempFolder::ReadFile(path);
    }

  protected:
    void SetUp() override {
        std::filesystem::create_directories(root / "install");
        std::filesystem::create_directories(Quarantine());
        std::filesystem::create_directories(Snapshot().parent_path());
        WriteRegistry(Snapshot().string());
        Settings({{"General", "QPath", Quarantine().string()}});
    }

  public:
    using Setting = TestInstallation::Setting;
    // Writes the settings file anew with exactly these values.
    void Settings(const std::vector<Setting>& settings) { installation_.WriteSettings(settings); }

    // The installation key, with the given snapshot path as "Database".
    void WriteRegistry(const std::string& database) {
        installation_.WriteUsualInstallKey(database);
    }

    std::filesystem::path Quarantine() const { return root / "quarantine"; }
    std::filesystem::path Snapshot() const { return root / "db" / "snapshot.txt"; }
    std::filesystem::path Log() const { return installation_.LogFile(); }

    // The message part of every debug log line ("date time - message - tag").
    std::vector<std::string> LogMessages() const { return installation_.LogMessages(); }

    TestInstallation installation_;
    const std::filesystem::path root = installation_.Root();
    const std::filesystem::path registry = installation_.RegistryFile();
};
