// The settings library's tests on a throwaway installation (tests/support).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LoadFunctions.h"
#include "TestInstallation.h"
#include "platform/datetime.h"

class InstallFixture : public testing::Test {
  protected:
    void WriteInstallKey(const std::vector<std::pair<std::string, std::string>>& values) {
        installation_.WriteInstallKey(values);
    }
    static std::string Quoted(const std::string& text) { return TestInstallation::Quoted(text); }

    // The usual installation below the temporary folder; ReadInstallPaths has run.
    void Install() {
        installation_.WriteUsualInstallKey(folder_.File("data/snapshot.txt"));
        ReadInstallPaths();
    }
    std::string LogText() const { return installation_.LogText(); }

    TestInstallation installation_;
    const TempFolder& folder_ = installation_.Folder();
};

// A fixed day at the given time, for log lines.
inline platform::LocalDateTime At(int hour, int minute, int second) {
    platform::LocalDateTime time;
    time.year = 2011;
    time.month = 8;
    time.day = 16;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

// The CR LF-ended lines of a log text.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}
