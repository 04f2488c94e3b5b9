#include "listing_walk.h"

namespace platform::portable {

void ListingWalk::FolderNames::Add(std::string_view name, bool isFolder, const ListingWalk& walk) {
    if (walk.options_.nameMatches && !walk.options_.nameMatches(name))
        return;
    if (!isFolder)
        files.Append(name);
    else if (walk.options_.recurse)
        folders.Append(name);
}

void ListingWalk::Run(const std::string& folder) {
    path_ = folder;
    if (path_.empty() || !IsSeparator(path_.back()))
        path_ += Separator();
    Walk(0, folder);
}

void ListingWalk::Walk(std::size_t depth, std::string_view name) {
    if (levels_.size() <= depth)
        levels_.emplace_back();
    FolderNames& names = levels_[depth];
    names.files.Reset();
    names.folders.Reset();
    if (!ReadFolder(depth, name, names))
        return;
    const std::size_t folderLength = path_.size();
    for (std::size_t i = 0; i < names.folders.size(); ++i) {
        // The name lies in this level's buffer, which stays put while deeper levels are walked.
        const std::string_view folderName = names.folders[i];
        path_.append(folderName);
        path_ += Separator();
        Walk(depth + 1, folderName);
        path_.resize(folderLength);
    }
    for (std::size_t i = 0; i < names.files.size(); ++i)
        files_.Append(path_, names.files[i]);
    LeaveFolder(depth);
}

void ListingWalk::ReportUnreadable(int code) {
    // Reported without the separator that the path carries while the folder is walked.
    std::string folder = path_;
    if (!IsBareRoot(folder))
        folder.pop_back();
    unreadable_.push_back({std::move(folder), code});
}

}  // namespace platform::portable
