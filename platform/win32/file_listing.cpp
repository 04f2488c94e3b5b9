#include "platform/file_listing.h"

#include <windows.h>

#include <string>
#include <vector>

#include "../portable/listing_walk.h"
#include "platform/win32_handles.h"
#include "reparse_point.h"
#include "win32_support.h"

namespace platform {
namespace {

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

// A subfolder that vanished or was replaced by a file between reading its name and searching it
// is no blind spot: there is nothing below it to list.
bool VanishedMeanwhile(DWORD code) {
    return code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND || code == ERROR_DIRECTORY;
}

class TreeWalker final : public portable::ListingWalk {
  public:
    using ListingWalk::ListingWalk;

  private:
    // The search pattern is kept in UTF-16 next to the walk's UTF-8 path: a subfolder's name is
    // converted once, not the whole path for every folder.
    bool ReadFolder(std::size_t depth, std::string_view name, FolderNames& names) override {
        if (depth == 0) {
            // The \\?\ form lifts the MAX_PATH limit for every folder below.
            widePath_ = win32::ExtendedPath(std::string(name));
            if (widePath_.empty() || (widePath_.back() != L'\\' && widePath_.back() != L'/'))
                widePath_ += L'\\';
        } else {
            widePath_.resize(wideEnds_[depth - 1]);
            widePath_ += win32::Wide(std::string(name));
            widePath_ += L'\\';
        }
        wideEnds_.resize(depth);
        wideEnds_.push_back(widePath_.size());
        widePath_ += L'*';
        WIN32_FIND_DATAW found{};
        // FindExInfoBasic skips the short 8.3 names, and the large fetch asks for bigger
        // batches: both matter for quarantine folders with many files.
        HANDLE first = FindFirstFileExW(widePath_.c_str(), FindExInfoBasic, &found,
                                        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        widePath_.pop_back();
        if (first == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_NOT_FOUND && depth == 0)
                return false;  // a root folder without entries
            if (depth == 0 || !VanishedMeanwhile(code))
                ReportUnreadable(static_cast<int>(code));
            return false;
        }
        const win32::UniqueSearch search(first);
        do {
            const wchar_t* entryName = found.cFileName;
            if (entryName[0] == L'.' &&
                (entryName[1] == L'\0' || (entryName[1] == L'.' && entryName[2] == L'\0')))
                continue;
            // A link to a folder is neither walked (a link loop would never end) nor a file.
            if (win32::IsDirectoryLink(found.dwFileAttributes, found.dwReserved0))
                continue;
            utf8Name_.clear();
            AppendUtf8(utf8Name_, entryName);
            names.Add(utf8Name_, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, *this);
        } while (FindNextFileW(search.get(), &found));
        const DWORD code = GetLastError();
        if (code != ERROR_NO_MORE_FILES)
            ReportUnreadable(static_cast<int>(code));  // what was read so far still counts
        return true;
    }

    int TooDeepCode() const override { return ERROR_CANT_RESOLVE_FILENAME; }
    void LeaveFolder(std::size_t depth) override { wideEnds_.resize(depth); }
    bool IsSeparator(char c) const override { return c == '\\' || c == '/'; }
    char Separator() const override { return '\\'; }
    bool IsBareRoot(std::string_view path) const override {
        return path.size() <= 1 || (path.size() == 3 && path[1] == ':');
    }

    std::wstring widePath_;
    std::vector<std::size_t> wideEnds_;  // length of widePath_ for each folder from the root down
    std::string utf8Name_;
};

}  // namespace

bool ListFilesBelow(const std::string& folder, PathList& files,
                    std::vector<UnreadableFolder>& unreadable, const FileListingOptions& options) {
    return TreeWalker(files, unreadable, options).Run(folder);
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
