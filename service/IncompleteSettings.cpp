#include "IncompleteSettings.h"

#include "AddressSettings.h"
#include "LoadFunctions.h"
#include "texts/service_words.h"

SettingsReview ReviewSettings() {
    SettingsReview review;
    // Read as the mail reads them, each once: the debug log shows these four at every check.
    const platform::ProfileValue from = ReadSettingValue(Setting::From, Reader::Service);
    const platform::ProfileValue to = ReadSettingValue(Setting::To, Reader::Service);
    const platform::ProfileValue server = ReadSettingValue(Setting::SmtpServer, Reader::Service);
    const platform::ProfileValue folder = ReadSettingValue(Setting::WatchedFolder, Reader::Service);

    for (const AddressSettingProblem& problem : AddressSettingProblems(from, to, server))
        (problem.blocksMail ? review.missing : review.everyCheck).push_back(problem.text);
    const SettingEntry& folderEntry = SettingOf(Setting::WatchedFolder);
    if (folder.cut)
        review.missing.push_back(CutSettingText(folderEntry.section, folderEntry.key, folder));
    else if (folder.text.empty())
        review.missing.push_back(Say(ServiceWords::FolderSettingEmpty));

    // Every cut value, also one that only matters once a change is mailed (which it would fail):
    // told at every check, so that it is mended before then. Read without their debug lines,
    // which would bury the log of a quiet service. The cut of "To" is told with its entries.
    for (const SettingEntry& entry : SettingsTable) {
        if (entry.setting == Setting::To)
            continue;
        const platform::ProfileValue value =
            ReadIniWithoutLogLine(IniFileName, entry.section, entry.key);
        if (value.cut)
            review.everyCheck.push_back(CutSettingText(entry.section, entry.key, value));
    }
    return review;
}

std::string SentencesText(const std::vector<std::string>& sentences) {
    std::string text;
    for (const std::string& sentence : sentences)
        text += (text.empty() ? "" : " ") + sentence;
    return text;
}

std::vector<std::string> MissingSettings() {
    return ReviewSettings().missing;
}

void IncompleteSettingsReport::Update(const std::vector<std::string>& missing) {
    if (missing == missing_)
        return;
    if (!missing.empty()) {
        report_(Say(ServiceWords::NotSetUpReport, SentencesText(missing)), true);
    } else {
        report_(Say(ServiceWords::SetUpReport), false);
    }
    missing_ = missing;
}
