// The walk of ListFilesBelow, the same on both systems (not part of the platform API): the order
// of the listing, the name filter, the paths and which folders count as unreadable. Each system
// derives from it and only opens and reads one folder at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_listing.h"
#include "platform/path_list.h"

namespace platform::portable {

class ListingWalk {
  public:
    ListingWalk(PathList& files, std::vector<UnreadableFolder>& unreadable,
                const FileListingOptions& options)
        : files_(files), unreadable_(unreadable), options_(options) {}
    ListingWalk(const ListingWalk&) = delete;
    ListingWalk& operator=(const ListingWalk&) = delete;
    virtual ~ListingWalk() = default;

    // False when the options' stop request ended the walk.
    bool Run(const std::string& folder);

  protected:
    // Names of one folder, kept until its subfolders are walked (their files come first). One
    // per depth, reused by every folder at that depth, so the walk makes no allocation per entry.
    class FolderNames {
      public:
        // An entry as the system reports it; links to folders are never handed in.
        void Add(std::string_view name, bool isFolder, const ListingWalk& walk);

      private:
        friend class ListingWalk;
        PathList files;
        PathList folders;
    };

    // The folder the walk stands in, with the separator at its end.
    const std::string& Path() const { return path_; }
    // A folder whose entries are missing, or missing in part; named by Path().
    void ReportUnreadable(int code);

    // Opens the folder at Path() and adds its entries to names. At depth 0 name is the folder as
    // Run was given it (Path() may have gained a separator); deeper, it is the entry name in the
    // folder one level up, which stays open until LeaveFolder(depth - 1). False when nothing of
    // it can be read (reported as the system sees fit: a folder that vanished meanwhile is no
    // blind spot).
    virtual bool ReadFolder(std::size_t depth, std::string_view name, FolderNames& names) = 0;
    // The walk is done with the folder at depth.
    virtual void LeaveFolder(std::size_t depth) = 0;
    // The system's error code for a folder beyond FileListingOptions::maxDepth.
    virtual int TooDeepCode() const = 0;
    virtual bool IsSeparator(char c) const = 0;
    virtual char Separator() const = 0;
    // A path that names a root only with its separator ("/", "C:\").
    virtual bool IsBareRoot(std::string_view path) const = 0;

  private:
    void Walk(std::size_t depth, std::string_view name);
    void CountMet(const FolderNames& names);
    std::string FolderReached() const;

    PathList& files_;
    std::vector<UnreadableFolder>& unreadable_;
    const FileListingOptions& options_;
    std::string path_;
    std::deque<FolderNames> levels_;  // a deque: a deeper level never moves the shallower ones
    std::uint64_t pathBytesMet_ = 0;
    bool stopped_ = false;
};

}  // namespace platform::portable
