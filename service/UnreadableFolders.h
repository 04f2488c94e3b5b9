// Folders of the watched tree that a check could not read. Their files are missing from the
// comparison (the watched folder counts as a folder without files, a subfolder contributes
// none), so changes inside them go unnoticed: the administrator is told where he looks, once
// when a folder becomes unreadable and once when that ends, naming the folder.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/file_listing.h"

class UnreadableFolderReport {
  public:
    // begins: true when the message tells that a folder became unreadable, false when it tells
    // that this is over.
    using Reporter = std::function<void(const std::string& message, bool begins)>;
    explicit UnreadableFolderReport(Reporter report) : report_(std::move(report)) {}

    // The outcome of one check of watchedFolder. Another watched folder than at the last check
    // starts afresh: the old folder's states are no longer watched and end without a word.
    void Update(const std::string& watchedFolder,
                const std::vector<platform::UnreadableFolder>& unreadable);

    // True when the last Update had folders that could not be read.
    bool AnyUnreadable() const { return !unreadable_.empty(); }

  private:
    Reporter report_;
    std::string watchedFolder_;
    std::map<std::string, int> unreadable_;  // folder, system error when it began
};
