#include "platform/file_listing.h"

#include <windows.h>

#include <deque>
#include <memory>

#include "win32_support.h"

namespace platform {
namespace {

struct FindCloser {
    void operator()(HANDLE search) const { FindClose(search); }
};
using Search = std::unique_ptr<void, FindCloser>;

// Names of one folder, kept until its subfolders are walked (their files come first). One per
// depth, reused by every folder at that depth, so the walk makes no allocation per entry.
// Subfolder names stay UTF-16 for the next search pattern; file names are UTF-8 already.
struct FolderNames {
    std::string files;
    std::vector<std::size_t> fileEnds;
    std::wstring folders;
    std::vector<std::size_t> folderEnds;

    void Clear() {
        files.clear();
        fileEnds.clear();
        folders.clear();
        folderEnds.clear();
    }
};

template <typename Text>
auto Entry(const Text& names, const std::vector<std::size_t>& ends, std::size_t index) {
    const std::size_t begin = index == 0 ? 0 : ends[index - 1];
    return std::basic_string_view<typename Text::value_type>(names).substr(begin,
                                                                           ends[index] - begin);
}

bool IsDirectoryLink(DWORD attributes, DWORD reparseTag) {
    // Only symbolic links and junctions redirect; other reparse points on folders (cloud
    // placeholders, deduplicated folders) are ordinary folders to walk.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

// Appends the UTF-8 form of a UTF-16 text to out, through no temporary string.
void AppendUtf8(std::string& out, std::wstring_view text) {
    if (text.empty())
        return;
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data() + start, needed, nullptr,
                        nullptr);
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// A subfolder that vanished or was replaced by a file between reading its name and searching it
// is no blind spot: there is nothing below it to list.
bool VanishedMeanwhile(DWORD code) {
    return code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND || code == ERROR_DIRECTORY;
}

class TreeWalker {
  public:
    TreeWalker(PathList& files, std::vector<UnreadableFolder>& unreadable,
               const FileListingOptions& options)
        : files_(files), unreadable_(unreadable), options_(options) {}

    void WalkRoot(const std::string& folder) {
        path_ = folder;
        if (path_.empty() || (path_.back() != '\\' && path_.back() != '/'))
            path_ += '\\';
        // The \\?\ form lifts the MAX_PATH limit for every folder below.
        widePath_ = win32::ExtendedPath(folder);
        if (widePath_.empty() || !IsSeparator(widePath_.back()))
            widePath_ += L'\\';
        Walk(0);
    }

  private:
    bool Matches(std::string_view utf8Name) const {
        return !options_.nameMatches || options_.nameMatches(utf8Name);
    }

    // Walks the folder at path_ / widePath_ (both end with a separator).
    void Walk(std::size_t depth) {
        if (levels_.size() <= depth)
            levels_.emplace_back();
        FolderNames& names = levels_[depth];
        names.Clear();
        if (!ReadNames(depth, names))
            return;

        const std::size_t folderLength = path_.size();
        const std::size_t wideFolderLength = widePath_.size();
        for (std::size_t i = 0; i < names.folderEnds.size(); ++i) {
            const std::wstring_view name = Entry(names.folders, names.folderEnds, i);
            AppendUtf8(path_, name);
            path_ += '\\';
            widePath_.append(name);
            widePath_ += L'\\';
            Walk(depth + 1);
            path_.resize(folderLength);
            widePath_.resize(wideFolderLength);
        }
        for (std::size_t i = 0; i < names.fileEnds.size(); ++i) {
            files_.Append(path_, Entry(names.files, names.fileEnds, i));
        }
    }

    // False when the folder cannot be searched at all.
    bool ReadNames(std::size_t depth, FolderNames& names) {
        const std::size_t wideFolderLength = widePath_.size();
        widePath_ += L'*';
        WIN32_FIND_DATAW found{};
        // FindExInfoBasic skips the short 8.3 names, and the large fetch asks for bigger
        // batches: both matter for quarantine folders with many files.
        HANDLE first = FindFirstFileExW(widePath_.c_str(), FindExInfoBasic, &found,
                                        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        widePath_.resize(wideFolderLength);
        if (first == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_NOT_FOUND && depth == 0)
                return false;  // a root folder without entries
            if (depth == 0 || !VanishedMeanwhile(code))
                ReportUnreadable(code);
            return false;
        }
        Search search(first);
        do {
            const wchar_t* name = found.cFileName;
            if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0')))
                continue;
            const DWORD attributes = found.dwFileAttributes;
            // A link to a folder is neither walked (a link loop would never end) nor a file.
            if (IsDirectoryLink(attributes, found.dwReserved0))
                continue;
            const std::size_t start = names.files.size();
            AppendUtf8(names.files, name);
            const bool matches =
                Matches(std::string_view(names.files).substr(start, names.files.size() - start));
            if (!matches || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                names.files.resize(start);
            } else {
                names.fileEnds.push_back(names.files.size());
            }
            if (matches && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && options_.recurse) {
                names.folders.append(name);
                names.folderEnds.push_back(names.folders.size());
            }
        } while (FindNextFileW(search.get(), &found));
        const DWORD code = GetLastError();
        if (code != ERROR_NO_MORE_FILES)
            ReportUnreadable(code);  // what was read so far still counts
        return true;
    }

    void ReportUnreadable(DWORD code) {
        // Reported without the separator that path_ carries while the folder is walked.
        std::string folder = path_;
        if (folder.size() > 1 && !(folder.size() == 3 && folder[1] == ':'))
            folder.pop_back();
        unreadable_.push_back({std::move(folder), static_cast<int>(code)});
    }

    PathList& files_;
    std::vector<UnreadableFolder>& unreadable_;
    const FileListingOptions& options_;
    std::string path_;
    std::wstring widePath_;
    std::deque<FolderNames> levels_;  // a deque: a deeper level never moves the shallower ones
};

}  // namespace

void ListFilesBelow(const std::string& folder, PathList& files,
                    std::vector<UnreadableFolder>& unreadable, const FileListingOptions& options) {
    TreeWalker(files, unreadable, options).WalkRoot(folder);
}

int FolderListingError(const std::string& folder) {
    const DWORD attributes = GetFileAttributesW(win32::ExtendedPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return static_cast<int>(GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return ERROR_DIRECTORY;
    return 0;
}

}  // namespace platform
