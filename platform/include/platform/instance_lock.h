// One process at a time per installation: an exclusive lock on a file, held while the object
// lives. The system releases it when the process ends, however it ends, so the lock of a killed
// process never blocks the next start. The lock must outlive its file's name: an administrator who
// deletes, replaces or renames the file while the holder runs must not let a second holder in.
// Windows: the file cannot be deleted or renamed while it is held. POSIX: the folder that holds the
// file is locked too, so one holder per folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class InstanceLock {
  public:
    // The lock on path (created when missing; a link or anything but a regular file at the name
    // is refused with NotRegularFileError), or nullopt while another process holds it. Never
    // waits. Throws SystemError when the file cannot be opened.
    static std::optional<InstanceLock> TryAcquire(const std::string& path);

    InstanceLock(InstanceLock&& other) noexcept : handle_(other.handle_), folder_(other.folder_) {
        other.handle_ = NoHandle;
        other.folder_ = NoHandle;
    }
    InstanceLock& operator=(InstanceLock&&) = delete;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

  private:
    static constexpr std::intptr_t NoHandle = -1;
    explicit InstanceLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;             // POSIX: the descriptor; Win32: the file's HANDLE
    std::intptr_t folder_ = NoHandle;  // POSIX: the descriptor of the file's folder
};

}  // namespace platform
