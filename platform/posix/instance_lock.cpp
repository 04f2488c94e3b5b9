#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/report_texts.h"
#include "posix_support.h"

namespace platform {

std::optional<InstanceLock> InstanceLock::TryAcquire(const std::string& path) {
    // flock needs no write access: a lock file that root's "--once" made stays usable for the
    // daemon's own account. Its lock belongs to the open file, so the kernel drops it with the
    // last descriptor, also after a kill -9.
    InstanceLock lock(
        posix::OpenRegularFile(path, O_RDONLY | O_CREAT, 0644, false, FileText::LockUnusable));
    const int fd = static_cast<int>(lock.handle_);
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return std::nullopt;
        if (errno != EINTR) {
            const int code = errno;
            throw SystemError(Say(FileText::LockUnusable, path) + ": " + SystemErrorText(code),
                              code);
        }
    }
    return lock;
}

InstanceLock::~InstanceLock() {
    if (handle_ != NoHandle)
        close(static_cast<int>(handle_));
}

}  // namespace platform
