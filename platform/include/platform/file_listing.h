// Listing every file below a folder. POSIX: walked relative to open folder handles (openat,
// fdopendir), so paths of any length are listed. Win32: FindFirstFileExW with FindExInfoBasic
// and FIND_FIRST_EX_LARGE_FETCH on the \\?\ form of the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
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
    // Asked before each folder is read: true ends the walk there, and what it listed is
    // incomplete (ListFilesBelow returns false). A stop need not wait for a large tree.
    std::function<bool()> stopRequested;
    // A tree that folds back onto itself where the system shows no link (a bind mount, a
    // junction that is no reparse point) would be walked without end. A folder deeper than this
    // below the start is not walked; it is reported as unreadable with the system's code for too
    // many levels (ELOOP, ERROR_CANT_RESOLVE_FILENAME).
    std::size_t maxDepth = 256;
    // The bytes of the paths of all files and folders met; beyond them the walk ends with
    // ListingTooLargeError. The default is what the service can still store and read back.
    std::uint64_t maxPathBytes = std::uint64_t{256} << 20;
};

// A walk that met more than FileListingOptions::maxPathBytes (attempt ListTree). The facts: the
// folder it had reached (the subject, Folder()) and the limit (the detail, Limit()).
class ListingTooLargeError : public FileError {
  public:
    ListingTooLargeError(std::string folder, std::uint64_t limit)
        : FileError(FileAttempt::ListTree, Facts{.subject = std::move(folder),
                                                 .details = {std::to_string(limit)},
                                                 .code = 0,
                                                 .systemText = {}}),
          limit_(limit) {}
    const std::string& Folder() const { return Known().subject; }
    std::uint64_t Limit() const { return limit_; }

  private:
    std::uint64_t limit_;
};

// Appends folder + separator (unless folder ends with one) + relative path of every file below
// folder, hidden and system files included; a folder's subfolders come before its own files,
// each in the order the file system returns them. Links to folders are neither followed nor
// listed; links to files are files. A folder that cannot be opened or read (folder itself
// included) is appended to unreadable and contributes what was read of it. A subfolder that
// vanishes while the walk runs is no error. False when options.stopRequested ended the walk.
bool ListFilesBelow(const std::string& folder, PathList& files,
                    std::vector<UnreadableFolder>& unreadable,
                    const FileListingOptions& options = {});

// Why folder cannot be listed (missing, not a folder, no right to read it): the system error of
// opening it for the walk; 0 when it can be.
int FolderListingError(const std::string& folder);

}  // namespace platform
