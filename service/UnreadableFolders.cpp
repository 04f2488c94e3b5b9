#include "UnreadableFolders.h"

#include "platform/files.h"
#include "texts/service_words.h"

namespace {

struct ReportTexts {
    ServiceWords begins;
    ServiceWords readable;
    ServiceWords vanished;
};

const ReportTexts WatchedFolderTexts{ServiceWords::WatchedFolderUnreadable,
                                     ServiceWords::WatchedFolderReadable,
                                     ServiceWords::WatchedFolderReadable};
const ReportTexts SubfolderTexts{ServiceWords::SubfolderUnreadable, ServiceWords::SubfolderReadable,
                                 ServiceWords::SubfolderVanished};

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
            report_(Say(textsFor(folder).begins, folder, platform::SystemErrorText(code)), true);
        }
    }
    for (const auto& [folder, code] : unreadable_) {
        if (!now.contains(folder)) {
            const ReportTexts& texts = textsFor(folder);
            report_(
                Say(platform::DirectoryExists(folder) ? texts.readable : texts.vanished, folder),
                false);
        }
    }
    unreadable_ = std::move(now);
}
