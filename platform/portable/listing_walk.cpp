/*
 * Walks a folder tree depth first with one reused name buffer per depth. It appends each
 * subfolder's files before the folder's own, and extends and trims one path string as it goes. It
 * stops on request; a folder beyond maxDepth is reported unreadable, and path bytes past the limit
 * throw.
 */
#include "listing_walk.h"

#include <string>

namespace platform::portable {

void ListingWalk::FolderNames::Add(std::string_view name, bool isFolder, const ListingWalk& walk) {
    // The filter applies to folders as well, so a folder whose name fails it is never descended
    // into.
    if (walk.options_.nameMatches && !walk.options_.nameMatches(name))
        return;
    if (!isFolder)
        files.Append(name);
    else if (walk.options_.recurse)
        folders.Append(name);
}

bool ListingWalk::Run(const std::string& folder) {
    path_ = folder;
    // "/data" is walked as "/data/"; a folder already ending in a separator, such as "/", gains
    // none.
    if (path_.empty() || !IsSeparator(path_.back()))
        path_ += Separator();
    stopped_ = false;
    Walk(0, folder);
    return !stopped_;
}

void ListingWalk::Walk(std::size_t depth, std::string_view name) {
    if (options_.stopRequested && options_.stopRequested()) {
        stopped_ = true;
        return;
    }
    // The folder at maxDepth itself is still read; only its subfolders, at maxDepth + 1, are
    // reported as unreadable.
    if (depth > options_.maxDepth) {
        ReportUnreadable(TooDeepCode());
        return;
    }
    if (levels_.size() <= depth)
        levels_.emplace_back();
    FolderNames& names = levels_[depth];
    names.files.Reset();
    names.folders.Reset();
    if (!ReadFolder(depth, name, names))
        return;
    CountMet(names);
    const std::size_t folderLength = path_.size();
    for (std::size_t i = 0; i < names.folders.size() && !stopped_; ++i) {
        // The name lies in this level's buffer, which stays put while deeper levels are walked.
        const std::string_view folderName = names.folders[i];
        path_.append(folderName);
        path_ += Separator();
        Walk(depth + 1, folderName);
        // Trimming back to folderLength restores this folder's path for the next sibling and for
        // the files appended below.
        path_.resize(folderLength);
    }
    // A stopped walk's list is thrown away: its files need not be added.
    if (!stopped_) {
        for (std::size_t i = 0; i < names.files.size(); ++i)
            files_.Append(path_, names.files[i]);
    }
    LeaveFolder(depth);
}

void ListingWalk::CountMet(const FolderNames& names) {
    const std::size_t entries = names.files.size() + names.folders.size();
    // Each entry costs its name plus the current path's length, about the size of its full path: 3
    // names of 10 bytes under a 20-byte path cost 30 + 60 = 90.
    pathBytesMet_ += names.files.TextBytes() + names.folders.TextBytes() +
                     static_cast<std::uint64_t>(entries) * path_.size();
    if (pathBytesMet_ > options_.maxPathBytes) {
        throw ListingTooLargeError(FolderReached(), options_.maxPathBytes);
    }
}

std::string ListingWalk::FolderReached() const {
    // Named without the separator that the path carries while the folder is walked.
    std::string folder = path_;
    if (!IsBareRoot(folder))
        folder.pop_back();
    return folder;
}

void ListingWalk::ReportUnreadable(int code) {
    unreadable_.push_back({FolderReached(), code});
}

}  // namespace platform::portable
