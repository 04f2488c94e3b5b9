#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "posix_support.h"

namespace platform {

namespace {

// False while another open file holds the lock.
bool TryLock(int fd, const std::string& path) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return false;
        if (errno != EINTR) {
            throw FileError(FileAttempt::Lock, path, errno);
        }
    }
    return true;
}

}  // namespace

std::optional<InstanceLock> InstanceLock::TryAcquire(const std::string& path) {
    // flock needs no write access: a lock file that root's "--once" made stays usable for the
    // daemon's own account. Its lock belongs to the open file, so the kernel drops it with the
    // last descriptor, also after a kill -9.
    InstanceLock lock(
        posix::OpenRegularFile(path, O_RDONLY | O_CREAT, 0644, false, FileAttempt::Lock));
    // A lock on the file alone stays with the file: deleted or renamed, it no longer guards the
    // name, and the next process makes a new file and gets its lock. The folder is the file's
    // place and stays while its files come and go; only the folder's own users may open it.
    const std::string folder = posix::FolderOf(path);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        throw FileError(FileAttempt::Lock, path, errno);
    }
    lock.folder_ = folderFd;
    if (!TryLock(folderFd, path) || !TryLock(static_cast<int>(lock.handle_), path))
        return std::nullopt;
    return lock;
}

InstanceLock::~InstanceLock() {
    for (const std::intptr_t handle : {handle_, folder_}) {
        if (handle != NoHandle)
            close(static_cast<int>(handle));
    }
}

}  // namespace platform
