// The recursive file lister of the watched folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/file_listing.h"

// Appends the full path of every file below path (recursing into sub-folders when recurse),
// sub-folders before the folder's own files. Links to folders are not followed. "*" and "*.*"
// match every name.
void ListFiles(const std::string& path, std::vector<std::string>& list, const std::string& mask,
               bool recurse);
// The same into a packed list (no allocation per file), with the folders that could not be
// read (path itself included), whose files are missing from the list. stopRequested is asked
// before each folder; once it says yes the walk ends and the result is false: the list is then
// incomplete and must not be taken for the folder's content. A tree without end is bounded (see
// platform::FileListingOptions).
bool ListFiles(const std::string& path, platform::PathList& list, const std::string& mask,
               bool recurse, std::vector<platform::UnreadableFolder>& unreadable,
               const std::function<bool()>& stopRequested = {});
