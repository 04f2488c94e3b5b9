// A throw-away installation for the service tests: the HKLM registry file, the settings file,
// the debug log, the snapshot file and the watched folder, all in one temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LoadFunctions.h"
#include "RegistryFiles.h"

class ServiceFixture : public testing::Test {
  public:
    static void WriteText(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  protected:
    void SetUp() override {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        root = std::filesystem::temp_directory_path() /
               ("quarvis-service-" + name + "-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(root / "install");
        std::filesystem::create_directories(Quarantine());
        std::filesystem::create_directories(Snapshot().parent_path());
        registry = root / "hklm.reg";
        WriteRegistry(Snapshot().string());
        UseQuarvisRegistryFiles();
        setenv("QUARVIS_HKLM", registry.c_str(), 1);
        Settings({{"General", "QPath", Quarantine().string()}});
        DebugEnabled = false;
    }

    void TearDown() override {
        DebugEnabled = false;
        unsetenv("QUARVIS_HKLM");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

  public:
    struct Setting {
        std::string section, key, value;
    };
    // Writes the settings file anew with exactly these values.
    void Settings(const std::vector<Setting>& settings) {
        std::string text;
        for (const char* section : {"General", "SMTP", "Debug"}) {
            text += std::string("[") + section + "]\r\n";
            for (const Setting& s : settings) {
                if (s.section == section) {
                    text += s.key + "=" + s.value + "\r\n";
                }
            }
        }
        WriteText(root / "install" / "ServiceQuarvis.ini", text);
    }

    // The installation key, with the given snapshot path as "Database".
    void WriteRegistry(const std::string& database) {
        WriteText(registry,
                  "Windows Registry Editor Version 5.00\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus]\r\n"
                  "\"InstallDir\"=\"" +
                      (root / "install").string() +
                      "\"\r\n"
                      "\"LogDir\"=\"" +
                      (root / "log").string() +
                      "\"\r\n"
                      "\"Database\"=\"" +
                      database + "\"\r\n");
    }

    std::filesystem::path Quarantine() const { return root / "quarantine"; }
    std::filesystem::path Snapshot() const { return root / "db" / "snapshot.txt"; }
    std::filesystem::path Log() const { return root / "log" / "ServiceQuarvis.log"; }

    // The message part of every debug log line ("date time - message - tag").
    std::vector<std::string> LogMessages() const {
        std::vector<std::string> messages;
        std::istringstream lines(ReadText(Log()));
        for (std::string line; std::getline(lines, line);) {
            const auto first = line.find(" - ");
            const auto last = line.rfind(" - ");
            if (first != std::string::npos && last > first) {
                messages.push_back(line.substr(first + 3, last - first - 3));
            }
        }
        return messages;
    }

    std::filesystem::path root;
    std::filesystem::path registry;
};
