#include "platform/instance_lock.h"

#include <windows.h>

#include "platform/files.h"
#include "win32_support.h"

namespace platform {

std::optional<InstanceLock> InstanceLock::TryAcquire(const std::string& path) {
    // Without FILE_SHARE_DELETE the file can be neither deleted nor renamed nor replaced while
    // it is held, so its name keeps guarding the installation.
    HANDLE file = CreateFileW(win32::ExtendedPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        win32::ThrowFileError(FileAttempt::Lock, path, GetLastError());
    InstanceLock lock(reinterpret_cast<std::intptr_t>(file));
    win32::RequireRegularFile(file, path, FileAttempt::Lock);
    // The lock belongs to the handle: the system drops it when the process ends, however.
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole)) {
        const DWORD code = GetLastError();
        if (code == ERROR_LOCK_VIOLATION)
            return std::nullopt;
        win32::ThrowFileError(FileAttempt::Lock, path, code);
    }
    return lock;
}

InstanceLock::~InstanceLock() {
    if (handle_ != NoHandle)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace platform
