// One overlapped ReadDirectoryChangesW on the top folder covers the whole tree. Its event is what
// the service thread waits on; the notification's content is not needed (the check lists the
// tree), only that it came. A network share may refuse the call or never complete it: the timed
// checks go on regardless.
#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/change_watch.h"
#include "platform/files.h"
#include "platform/win32_handles.h"
#include "win32_support.h"

namespace platform {
namespace {

constexpr DWORD NameChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
// Shares refuse buffers above 64 KiB.
constexpr std::size_t BufferBytes = 64 * 1024;

std::string ParentOf(const std::string& path) {
    const auto separator = path.find_last_of("\\/");
    if (separator == std::string::npos || separator == 0) {
        return {};
    }
    // "C:\" stays a folder; "C:" would be the drive's current folder.
    if (separator == 2 && path[1] == ':') {
        return path.substr(0, 3);
    }
    return path.substr(0, separator);
}

using OwnedHandle = win32::UniqueHandle;

// "C:\Q\" names the folder "C:\Q"; "C:\" keeps its separator.
bool EndsWithRemovableSeparator(const std::string& path) {
    return path.size() > 3 && (path.back() == '\\' || path.back() == '/');
}

class DirectoryChangesWatch final : public ChangeWatch {
  public:
    DirectoryChangesWatch(const std::string& folder, const ChangeWatchOptions& /*options*/)
        : requested_(folder),
          folder_(folder),
          event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          buffer_(BufferBytes / sizeof(DWORD)) {
        // The limit of watched folders is inotify's: here one handle covers the tree.
        while (EndsWithRemovableSeparator(folder_)) {
            folder_.pop_back();
        }
        if (!event_) {
            SwitchOff(ChangeWatchRefusal::EventFailed, GetLastError());
            return;
        }
        Open();
        Arm();
    }
    ~DirectoryChangesWatch() override { CloseFolder(); }
    DirectoryChangesWatch(const DirectoryChangesWatch&) = delete;
    DirectoryChangesWatch& operator=(const DirectoryChangesWatch&) = delete;

    const std::string& Folder() const override { return requested_; }
    bool Active() const override { return active_; }
    const WatchRefusal& Refusal() const override { return refusal_; }
    WaitHandle Handle() const override {
        return active_ ? WaitHandle{reinterpret_cast<std::intptr_t>(event_.get())} : WaitHandle{};
    }

    bool WaitForChange(std::uint32_t milliseconds) const override {
        return active_ && WaitForSingleObject(event_.get(), milliseconds) == WAIT_OBJECT_0;
    }

    bool TakeChanges() override {
        if (!active_) {
            return false;
        }
        bool changed = false;
        if (pending_) {
            DWORD bytes = 0;
            if (GetOverlappedResult(folderHandle_, &overlapped_, &bytes, FALSE)) {
                pending_ = false;
                // Zero bytes: more came than the buffer holds; what is unknown, that is not.
                changed = !watchingParent_;
            } else if (GetLastError() == ERROR_IO_INCOMPLETE) {
                // Nothing yet. The removal of the top folder itself does not always end the
                // read (under Wine it never does): asked between two reads, the folder tells.
                if (watchingParent_ || StillTheTopFolder()) {
                    return false;
                }
                CloseFolder();
                changed = true;
            } else {
                // ERROR_NOTIFY_ENUM_DIR is the overflow; the others mean the folder or the
                // share went away. Either way the tree must be looked at, and watched anew.
                pending_ = false;
                changed = !watchingParent_;
                CloseFolder();
            }
        }
        if (!pending_) {
            // Something came at the parent: whether it is the top folder, opening tells. A top
            // folder removed or replaced may leave the handle on the old one, which then never
            // reports again.
            if (watchingParent_ || !StillTheTopFolder()) {
                CloseFolder();
            }
            if (folderHandle_ == INVALID_HANDLE_VALUE) {
                Open();
                changed = changed || (!watchingParent_ && folderHandle_ != INVALID_HANDLE_VALUE);
            }
            Arm();
        }
        return changed;
    }

  private:
    // The top folder, or while it is missing its nearest existing parent (that one's own names
    // only), so that its return is seen.
    void Open() {
        std::string folder = folder_;
        watchingParent_ = false;
        while (!folder.empty() && !DirectoryExists(folder)) {
            folder = ParentOf(folder);
            watchingParent_ = true;
        }
        if (folder.empty()) {
            return;
        }
        folderHandle_ =
            CreateFileW(win32::ExtendedPath(folder).c_str(), FILE_LIST_DIRECTORY,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    }

    bool StillTheTopFolder() const {
        if (folderHandle_ == INVALID_HANDLE_VALUE) {
            return false;
        }
        // Removed while our handle is open, the folder lingers until the handle closes.
        FILE_STANDARD_INFO standard{};
        if (!GetFileInformationByHandleEx(folderHandle_, FileStandardInfo, &standard,
                                          sizeof standard) ||
            standard.DeletePending) {
            return false;
        }
        const OwnedHandle current(
            CreateFileW(win32::ExtendedPath(folder_).c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (current.get() == INVALID_HANDLE_VALUE) {
            return false;
        }
        BY_HANDLE_FILE_INFORMATION now{};
        BY_HANDLE_FILE_INFORMATION watched{};
        const bool same = GetFileInformationByHandle(current.get(), &now) &&
                          GetFileInformationByHandle(folderHandle_, &watched) &&
                          now.dwVolumeSerialNumber == watched.dwVolumeSerialNumber &&
                          now.nFileIndexHigh == watched.nFileIndexHigh &&
                          now.nFileIndexLow == watched.nFileIndexLow;
        return same;
    }

    void Arm() {
        if (folderHandle_ != INVALID_HANDLE_VALUE) {
            overlapped_ = OVERLAPPED{};
            overlapped_.hEvent = event_.get();
            pending_ = ReadDirectoryChangesW(folderHandle_, buffer_.data(),
                                             static_cast<DWORD>(buffer_.size() * sizeof(DWORD)),
                                             watchingParent_ ? FALSE : TRUE, NameChanges, nullptr,
                                             &overlapped_, nullptr) != FALSE;
            if (!pending_) {
                const DWORD code = GetLastError();
                CloseFolder();
                if (code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED ||
                    code == ERROR_INVALID_PARAMETER) {
                    SwitchOff(ChangeWatchRefusal::NoNotifications, code);
                }
            }
        }
        if (!pending_) {
            // Nothing outstanding: a signalled event would wake the waiter again and again.
            ResetEvent(event_.get());
        }
    }

    void CloseFolder() {
        if (folderHandle_ == INVALID_HANDLE_VALUE) {
            return;
        }
        if (pending_) {
            // The system writes into the buffer until the read has ended.
            CancelIoEx(folderHandle_, &overlapped_);
            DWORD bytes = 0;
            GetOverlappedResult(folderHandle_, &overlapped_, &bytes, TRUE);
            pending_ = false;
        }
        CloseHandle(folderHandle_);
        folderHandle_ = INVALID_HANDLE_VALUE;
    }

    void SwitchOff(ChangeWatchRefusal reason, DWORD code) {
        refusal_ = {.reason = reason, .facts = SystemFacts(static_cast<int>(code), folder_)};
        active_ = false;
        CloseFolder();
    }

    std::string requested_;
    std::string folder_;
    OwnedHandle event_;
    HANDLE folderHandle_ = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped_{};
    // FILE_NOTIFY_INFORMATION records must start DWORD-aligned.
    std::vector<DWORD> buffer_;
    bool pending_ = false;
    bool watchingParent_ = false;
    bool active_ = true;
    WatchRefusal refusal_;
};

}  // namespace

std::unique_ptr<ChangeWatch> WatchChanges(const std::string& folder,
                                          const ChangeWatchOptions& options) {
    return std::make_unique<DirectoryChangesWatch>(folder, options);
}

}  // namespace platform
