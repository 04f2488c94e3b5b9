// Listing every file below a folder. POSIX: walked relative to open folder handles (openat,
// fdopendir), so paths of any length are listed. Win32: FindFirstFileExW with FindExInfoBasic
// and FIND_FIRST_EX_LARGE_FETCH on the \\?\ form of the path.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_list.h"

namespace platform {

// A folder whose files are missing from a listing: the folder itself (or the walk's start) could
// not be opened or read. code is errno / GetLastError().
struct UnreadableFolder {
    std::string path;
    int code = 0;
};

struct FileListingOptions {
    bool recurse = true;
    // Files and folders whose name it refuses are left out (a folder is then not searched);
    // empty: every name.
    std::function<bool(std::string_view name)> nameMatches;
};

// Appends folder + separator (unless folder ends with one) + relative path of every file below
// folder, hidden and system files included; a folder's subfolders come before its own files,
// each in the order the file system returns them. Links to folders are neither followed nor
// listed; links to files are files. A folder that cannot be opened or read (folder itself
// included) is appended to unreadable and contributes what was read of it. A subfolder that
// vanishes while the walk runs is no error.
void ListFilesBelow(const std::string& folder, PathList& files,
                    std::vector<UnreadableFolder>& unreadable,
                    const FileListingOptions& options = {});

// Why folder cannot be listed (missing, not a folder, no right to read it): the system error of
// opening it for the walk; 0 when it can be.
int FolderListingError(const std::string& folder);

}  // namespace platform
