#include "UnreadableFolders.h"

#include "platform/files.h"

namespace {

struct ReportTexts {
    const char* begins;    // + folder + " (" + system error + ")"
    const char* readable;  // + folder
    const char* vanished;  // + folder
};

const ReportTexts WatchedFolderTexts{
    "Überwachter Ordner nicht lesbar: ", "Überwachter Ordner wieder lesbar: ",
    "Überwachter Ordner wieder lesbar: "};
const ReportTexts SubfolderTexts{
    "Unterordner nicht lesbar, seine Dateien werden nicht überwacht: ",
    "Unterordner wieder lesbar: ", "Unlesbarer Unterordner nicht mehr vorhanden: "};

std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
           !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return path;
}

}  // namespace

void UnreadableFolderReport::Update(const std::string& watchedFolder,
                                    const std::vector<platform::UnreadableFolder>& unreadable) {
    const std::string watched = WithoutTrailingSeparators(watchedFolder);
    if (watched != watchedFolder_) {
        unreadable_.clear();
        watchedFolder_ = watched;
    }
    auto textsFor = [&](const std::string& folder) -> const ReportTexts& {
        return WithoutTrailingSeparators(folder) == watched ? WatchedFolderTexts : SubfolderTexts;
    };

    std::map<std::string, int> now;
    for (const platform::UnreadableFolder& folder : unreadable)
        now.emplace(folder.path, folder.code);
    for (const auto& [folder, code] : now) {
        if (!unreadable_.contains(folder)) {
            report_(textsFor(folder).begins + folder + " (" + platform::SystemErrorText(code) + ")",
                    true);
        }
    }
    for (const auto& [folder, code] : unreadable_) {
        if (!now.contains(folder)) {
            const ReportTexts& texts = textsFor(folder);
            report_((platform::DirectoryExists(folder) ? texts.readable : texts.vanished) + folder,
                    false);
        }
    }
    unreadable_ = std::move(now);
}
