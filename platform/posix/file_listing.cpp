#include "platform/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>

namespace platform {
namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// Names of one folder, kept until its subfolders are walked (their files come first). One per
// depth, reused by every folder at that depth, so the walk makes no allocation per entry.
struct FolderNames {
    std::string files;
    std::vector<std::size_t> fileEnds;
    std::string folders;
    std::vector<std::size_t> folderEnds;

    void Clear() {
        files.clear();
        fileEnds.clear();
        folders.clear();
        folderEnds.clear();
    }
};

std::string_view Entry(const std::string& names, const std::vector<std::size_t>& ends,
                       std::size_t index) {
    const std::size_t begin = index == 0 ? 0 : ends[index - 1];
    return std::string_view(names).substr(begin, ends[index] - begin);
}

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

class TreeWalker {
  public:
    TreeWalker(PathList& files, std::vector<UnreadableFolder>& unreadable,
               const FileListingOptions& options)
        : files_(files), unreadable_(unreadable), options_(options) {}

    void WalkRoot(const std::string& folder) {
        path_ = folder;
        if (path_.empty() || path_.back() != '/')
            path_ += '/';
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            ReportUnreadable(errno);
            return;
        }
        Walk(fd, 0);
    }

  private:
    bool Matches(const char* name) const {
        return !options_.nameMatches || options_.nameMatches(name);
    }

    // Walks the open folder at path_ (which ends with a separator); takes ownership of fd.
    void Walk(int fd, std::size_t depth) {
        Directory directory(fdopendir(fd));
        if (!directory) {
            const int code = errno;
            close(fd);
            ReportUnreadable(code);
            return;
        }
        if (levels_.size() <= depth)
            levels_.emplace_back();
        FolderNames& names = levels_[depth];
        names.Clear();
        ReadNames(directory.get(), names);

        const int folderFd = dirfd(directory.get());
        const std::size_t folderLength = path_.size();
        for (std::size_t i = 0; i < names.folderEnds.size(); ++i) {
            const std::string_view name = Entry(names.folders, names.folderEnds, i);
            path_.append(name);
            // The name lies in names.folders, which stays put while deeper levels are walked.
            const int childFd = openat(folderFd, path_.c_str() + folderLength,
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                if (!VanishedMeanwhile(errno))
                    unreadable_.push_back({path_, errno});
            } else {
                path_ += '/';
                Walk(childFd, depth + 1);
            }
            path_.resize(folderLength);
        }
        for (std::size_t i = 0; i < names.fileEnds.size(); ++i) {
            files_.Append(path_, Entry(names.files, names.fileEnds, i));
        }
    }

    void ReadNames(DIR* directory, FolderNames& names) {
        const int folderFd = dirfd(directory);
        while (true) {
            errno = 0;
            const dirent* entry = readdir(directory);
            if (!entry) {
                if (errno != 0)
                    ReportUnreadable(errno);  // what was read so far still counts
                return;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            const EntryKind kind = KindOf(folderFd, *entry);
            if (kind == EntryKind::Skipped || !Matches(name))
                continue;
            if (kind == EntryKind::Folder) {
                if (options_.recurse) {
                    names.folders.append(name);
                    names.folderEnds.push_back(names.folders.size());
                }
            } else {
                names.files.append(name);
                names.fileEnds.push_back(names.files.size());
            }
        }
    }

    void ReportUnreadable(int code) {
        // Reported without the separator that path_ carries while the folder is walked.
        std::string folder = path_;
        if (folder.size() > 1)
            folder.pop_back();
        unreadable_.push_back({std::move(folder), code});
    }

    PathList& files_;
    std::vector<UnreadableFolder>& unreadable_;
    const FileListingOptions& options_;
    std::string path_;
    std::deque<FolderNames> levels_;  // a deque: a deeper level never moves the shallower ones
};

}  // namespace

void ListFilesBelow(const std::string& folder, PathList& files,
                    std::vector<UnreadableFolder>& unreadable, const FileListingOptions& options) {
    TreeWalker(files, unreadable, options).WalkRoot(folder);
}

int FolderListingError(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

}  // namespace platform
