/*
 * Feeds UnreadableFolderReport a series of checks and collects what it reports through its
 * callback, as text plus a flag telling a beginning from an end. Each check names the watched
 * folder and the folders that could not be read, with their error codes. A message comes when a
 * folder enters or leaves the unreadable list, not while it stays on it. Changing the watched
 * folder starts the report without memory of the previous one.
 */
#include "UnreadableFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

struct Message {
    std::string text;
    bool begins;
    bool operator==(const Message&) const = default;
};

// Lets gtest print a Message when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Message& message) {
    return out << (message.begins ? "begins: " : "ends: ") << message.text;
}

struct Check {
    std::string watched;
    std::vector<platform::UnreadableFolder> unreadable;
    std::vector<Message> expected;
};

struct ReportCase {
    const char* name;
    std::vector<Check> checks;
};

// The reason as it follows a folder's path in a beginning message.
const std::string Denied = " (" + platform::SystemErrorText(EACCES) + ")";
const std::string Missing = " (" + platform::SystemErrorText(ENOENT) + ")";
// Existing folders, so that an end reads "wieder lesbar"; the tests' own folder is one.
const std::string Root = std::filesystem::temp_directory_path().string();
const std::string Sub = std::filesystem::current_path().string();
// Never exists, so when it leaves the list it is reported as gone rather than as readable again.
const std::string Gone = Root + "/quarvis-never-there";

// In the second case the reason changes from ENOENT to EACCES with no new message. In the last
// case, Gone was unreadable before the watched folder changed, yet no end is reported for it.
const ReportCase Cases[] = {
    {"NothingToTell", {{Root, {}, {}}, {Root, {}, {}}}},
    {"WatchedFolderOnceWhenItBeginsAndOnceWhenItEnds",
     {{Root, {{Root, ENOENT}}, {{"Überwachter Ordner nicht lesbar: " + Root + Missing, true}}},
      {Root, {{Root, EACCES}}, {}},
      {Root, {}, {{"Überwachter Ordner wieder lesbar: " + Root, false}}},
      {Root, {}, {}}}},
    {"WatchedFolderWithTrailingSeparator",
     {{Root + "/",
       {{Root, EACCES}},
       {{"Überwachter Ordner nicht lesbar: " + Root + Denied, true}}}}},
    {"SubfolderBeginsEndsAndVanishes",
     {{Root,
       {{Sub, EACCES}, {Gone, EACCES}},
       {{"Unterordner nicht lesbar, seine Dateien werden nicht überwacht: " + Gone + Denied, true},
        {"Unterordner nicht lesbar, seine Dateien werden nicht überwacht: " + Sub + Denied, true}}},
      {Root, {{Gone, EACCES}}, {{"Unterordner wieder lesbar: " + Sub, false}}},
      {Root, {}, {{"Unlesbarer Unterordner nicht mehr vorhanden: " + Gone, false}}}}},
    {"AnotherWatchedFolderStartsAfresh",
     {{Gone, {{Gone, ENOENT}}, {{"Überwachter Ordner nicht lesbar: " + Gone + Missing, true}}},
      {Root, {}, {}}}},
};

TEST(UnreadableFolderReportTest, TellsOnceWhenAFolderBecomesUnreadableAndOnceWhenThatEnds) {
    for (const ReportCase& reportCase : Cases) {
        SCOPED_TRACE(reportCase.name);
        std::vector<Message> messages;
        // A new report for each case, so each case starts without state; the callback only
        // records.
        UnreadableFolderReport report([&](const std::string& text, bool begins) {
            messages.push_back({text, begins});
        });
        for (std::size_t i = 0; i < reportCase.checks.size(); ++i) {
            const Check& check = reportCase.checks[i];
            // Cleared for each check so that the comparison sees only that check's messages.
            messages.clear();
            report.Update(check.watched, check.unreadable);
            // Several folders of one check are told in path order, which depends on where the
            // temporary and the current folder lie; which messages come is what counts.
            std::vector<Message> expected = check.expected;
            const auto byText = [](const Message& a, const Message& b) { return a.text < b.text; };
            std::sort(messages.begin(), messages.end(), byText);
            std::sort(expected.begin(), expected.end(), byText);
            EXPECT_EQ(messages, expected) << "check " << i + 1;
        }
    }
}

}  // namespace
