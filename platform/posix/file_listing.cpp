#include "platform/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "../portable/listing_walk.h"
#include "handles.h"

namespace platform {
namespace {

enum class EntryKind { File, Folder, Skipped };

EntryKind KindOf(int folderFd, const dirent& entry) {
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {  // some file systems do not fill d_type
        struct stat status {};
        if (fstatat(folderFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Skipped;  // gone since it was read
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR)
        return EntryKind::Folder;
    if (type == DT_LNK) {
        // A link to a folder is neither walked (a link loop would never end) nor a file; a link
        // to a file, or a dangling link, is a file.
        struct stat target {};
        if (fstatat(folderFd, entry.d_name, &target, 0) == 0 && S_ISDIR(target.st_mode))
            return EntryKind::Skipped;
    }
    return EntryKind::File;
}

// A subfolder that vanished or was replaced by a file or a link between reading its name and
// opening it is no blind spot: there is nothing below it to list.
bool VanishedMeanwhile(int code) {
    return code == ENOENT || code == ENOTDIR || code == ELOOP;
}

class TreeWalker final : public portable::ListingWalk {
  public:
    using ListingWalk::ListingWalk;

  private:
    bool ReadFolder(std::size_t depth, std::string_view name, FolderNames& names) override {
        name_.assign(name);
        // Below the root relative to the open parent, so that paths of any length are walked.
        const int fd = depth == 0 ? open(name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                  : openat(dirfd(open_[depth - 1].get()), name_.c_str(),
                                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (depth == 0 || !VanishedMeanwhile(errno))
                ReportUnreadable(errno);
            return false;
        }
        posix::Directory directory(fdopendir(fd));
        if (!directory) {
            const int code = errno;
            close(fd);
            ReportUnreadable(code);
            return false;
        }
        const int folderFd = dirfd(directory.get());
        while (true) {
            errno = 0;
            const dirent* entry = readdir(directory.get());
            if (!entry) {
                if (errno != 0)
                    ReportUnreadable(errno);  // what was read so far still counts
                break;
            }
            const char* entryName = entry->d_name;
            if (entryName[0] == '.' &&
                (entryName[1] == '\0' || (entryName[1] == '.' && entryName[2] == '\0')))
                continue;
            const EntryKind kind = KindOf(folderFd, *entry);
            if (kind != EntryKind::Skipped)
                names.Add(entryName, kind == EntryKind::Folder, *this);
        }
        open_.resize(depth);
        open_.push_back(std::move(directory));
        return true;
    }

    int TooDeepCode() const override { return ELOOP; }
    void LeaveFolder(std::size_t depth) override { open_.resize(depth); }
    bool IsSeparator(char c) const override { return c == '/'; }
    char Separator() const override { return '/'; }
    bool IsBareRoot(std::string_view path) const override { return path.size() <= 1; }

    std::vector<posix::Directory> open_;  // the folders from the root down to the current one
    std::string name_;
};

}  // namespace

bool ListFilesBelow(const std::string& folder, PathList& files,
                    std::vector<UnreadableFolder>& unreadable, const FileListingOptions& options) {
    return TreeWalker(files, unreadable, options).Run(folder);
}

int FolderListingError(const std::string& folder) {
    const posix::FileDescriptor folderHandle(
        open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folderHandle.Get() < 0 ? errno : 0;
}

}  // namespace platform
