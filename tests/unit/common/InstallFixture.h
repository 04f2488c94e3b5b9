// The settings library's tests on a throwaway installation (tests/support).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LoadFunctions.h"
#include "TestInstallation.h"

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
