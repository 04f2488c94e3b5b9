#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../portable/temporary_names.h"
#include "handles.h"
#include "posix_support.h"

namespace platform {

using posix::FileDescriptor;

const char PathSeparator = '/';
const bool FileNamesIgnoreCase = false;

std::string NormalPathSpelling(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    const bool absolute = path.starts_with('/');
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (!part.empty() && part != ".") {
            if (!out.empty() || absolute)
                out += '/';
            out += part;
        }
        start = end + 1;
    }
    if (out.empty())
        return absolute ? "/" : path.empty() ? "" : ".";
    return out;
}

namespace {

[[noreturn]] void ThrowFileError(FileAttempt attempt, const std::string& path, int code) {
    throw FileError(attempt, path, code);
}

// Writes every byte; written tells how many went out, also when it throws.
void WriteAll(int fd, const std::string& bytes, const std::string& path, std::size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        const ssize_t result = write(fd, bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(FileAttempt::Write, path, errno);
        }
        written += static_cast<std::size_t>(result);
    }
}

struct FileKind {
    mode_t type;
    NotRegularKind kind;
};

// What may stand at a name where a regular file is expected.
constexpr FileKind NotRegularKinds[] = {
    {S_IFIFO, NotRegularKind::Fifo},        {S_IFCHR, NotRegularKind::CharacterDevice},
    {S_IFBLK, NotRegularKind::BlockDevice}, {S_IFSOCK, NotRegularKind::Socket},
    {S_IFDIR, NotRegularKind::Folder},      {S_IFLNK, NotRegularKind::SymbolicLink},
};

[[noreturn]] void ThrowNotRegular(FileAttempt attempt, const std::string& path, mode_t mode,
                                  int code) {
    for (const FileKind& kind : NotRegularKinds) {
        if ((mode & S_IFMT) == kind.type)
            throw NotRegularFileError(attempt, path, kind.kind, code);
    }
    throw NotRegularFileError(attempt, path, NotRegularKind::Unknown, code);
}

}  // namespace

std::string posix::FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string SystemErrorText(int code) {
    char buffer[256];
    // GNU strerror_r may return a static text instead of filling the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

bool IsAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

bool FileExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Folders that the service makes hold its log and snapshot: a folder that others may write lets
// them plant a link at the log's name, so the umask of whoever started it must not decide.
constexpr mode_t NewFolderMode = 0755;

bool CreateDirectories(const std::string& path) {
    if (path.empty())
        return false;
    if (DirectoryExists(path))
        return true;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty() || DirectoryExists(partial))
            continue;
        if (mkdir(partial.c_str(), NewFolderMode) != 0 && errno != EEXIST)
            return false;
    }
    return DirectoryExists(path);
}

void ForEachDirectoryEntry(const std::string& directory,
                           const std::function<void(const DirectoryEntry&)>& visit) {
    posix::Directory handle(opendir(directory.c_str()));
    if (!handle)
        ThrowFileError(FileAttempt::ListFolder, directory, errno);
    const int directoryFd = dirfd(handle.get());
    while (true) {
        errno = 0;
        const dirent* entry = readdir(handle.get());
        if (!entry) {
            if (errno != 0)
                ThrowFileError(FileAttempt::ListFolder, directory, errno);
            return;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        DirectoryEntry result;
        result.name = name;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {  // some file systems do not fill d_type
            struct stat status {};
            if (fstatat(directoryFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
            }
        }
        if (type == DT_DIR) {
            result.isDirectory = true;
        } else if (type == DT_LNK) {
            // A link to a folder is reported as a link, never as a folder, so that a recursive
            // walk cannot run round a link loop; a link to a file (or a dangling link) is a file.
            struct stat target {};
            result.isDirectoryLink =
                fstatat(directoryFd, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        visit(result);
    }
}

std::string ReadFileBytes(const std::string& path, std::uint64_t limit) {
    FileDescriptor file(posix::OpenRegularFile(path, O_RDONLY, 0, true, FileAttempt::Read));
    const auto tooLarge = [&](std::uint64_t size) {
        throw FileTooLargeError(path, size, limit, EFBIG);
    };
    std::string bytes;
    // Sized once from the file's length: the snapshot of a million paths would otherwise be
    // copied some twenty times while its buffer doubles.
    struct stat status {};
    if (fstat(file.Get(), &status) == 0 && status.st_size > 0) {
        if (static_cast<std::uint64_t>(status.st_size) > limit)
            tooLarge(static_cast<std::uint64_t>(status.st_size));
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    char buffer[65536];
    while (true) {
        const ssize_t result = read(file.Get(), buffer, sizeof buffer);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(FileAttempt::Read, path, errno);
        }
        if (result == 0)
            return bytes;
        // A file that grows while it is read is held to the same limit.
        if (static_cast<std::uint64_t>(result) > limit - bytes.size())
            tooLarge(bytes.size() + static_cast<std::uint64_t>(result));
        bytes.append(buffer, static_cast<std::size_t>(result));
    }
}

// Whoever may write the snapshot can hide a change from the administrator: never group or
// others, whatever the umask or an older version left.
constexpr mode_t OthersWrite = S_IWGRP | S_IWOTH;

void WriteFileAtomic(const std::string& path, const std::string& bytes) {
    // The snapshot may lie in a folder that others can write: a link planted at its name must
    // not make the service overwrite the file it points to.
    posix::ReplaceFile(path, bytes, posix::ReplaceOptions{0644, true, OthersWrite, false});
}

void AppendToFile(const std::string& path, const std::string& bytes) {
    // O_APPEND makes each write land at the end even while another process appends too.
    FileDescriptor file(posix::OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, 0644, false,
                                               FileAttempt::OpenForWriting));
    struct stat status {};
    if (fstat(file.Get(), &status) == 0 && (status.st_mode & OthersWrite) != 0 &&
        status.st_uid == geteuid()) {
        fchmod(file.Get(), status.st_mode & 07777 & ~OthersWrite);
    }
    std::size_t written = 0;
    try {
        WriteAll(file.Get(), bytes, path, written);
    } catch (const SystemError&) {
        // A full disk may take part of the bytes: cut them off again, so that the file never
        // ends in half a line, unless another writer has appended behind them meanwhile.
        const off_t end = lseek(file.Get(), 0, SEEK_CUR);
        const off_t start = end - static_cast<off_t>(written);
        // ftruncate's result must be looked at (Debian's fortify flags make ignoring it an
        // error); a failed cut leaves nothing more to undo, the write's error is the one to report.
        if (written > 0 && start >= 0 && fstat(file.Get(), &status) == 0 && status.st_size == end &&
            ftruncate(file.Get(), start) != 0) {
        }
        throw;
    }
    if (file.Close() != 0)
        ThrowFileError(FileAttempt::Write, path, errno);
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

void SetFileHidden(const std::string&, bool) {}

std::string ProgramPath() {
    std::vector<char> buffer(4096);
    while (true) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramFolder() {
    const std::string path = ProgramPath();
    return path.empty() ? std::string() : posix::FolderOf(path);
}

bool IsReadableByOthers(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

bool IsReadableOutsideOwnGroup(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return false;
    }
    return (status.st_mode & S_IROTH) != 0 ||
           ((status.st_mode & S_IRGRP) != 0 && status.st_gid != getegid());
}

bool IsReadOnlyFileSystemError(int code) {
    return code == EROFS;
}

void RestrictToOwner(const std::string& path) {
    if (chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) {
        ThrowFileError(FileAttempt::RestrictRights, path, errno);
    }
}

namespace posix {

int OpenRegularFile(const std::string& path, int flags, mode_t mode, bool followLink,
                    FileAttempt attempt) {
    const auto refuseAnythingButAFile = [&](int code) {
        struct stat status {};
        const int found = followLink ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
        if (found == 0 && !S_ISREG(status.st_mode))
            ThrowNotRegular(attempt, path, status.st_mode, code);
    };
    // Before the open as well: opening a device can already act on it (a tape rewinds).
    refuseAnythingButAFile(EINVAL);
    // O_NONBLOCK: a named pipe planted since would otherwise keep the open waiting for its other
    // end, deaf to SIGTERM.
    const int extra = O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    FileDescriptor file(open(path.c_str(), flags | extra, mode));
    if (file.Get() < 0) {
        const int code = errno;
        // A pipe without a reader (ENXIO), a link (ELOOP): say what is there.
        refuseAnythingButAFile(code);
        ThrowFileError(attempt, path, code);
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0)
        ThrowFileError(attempt, path, errno);
    if (!S_ISREG(status.st_mode))
        ThrowNotRegular(attempt, path, status.st_mode, EINVAL);
    // Back to blocking: no read or write of the file may ever end early with EAGAIN.
    const int statusFlags = fcntl(file.Get(), F_GETFL);
    if (statusFlags < 0 || fcntl(file.Get(), F_SETFL, statusFlags & ~O_NONBLOCK) != 0)
        ThrowFileError(attempt, path, errno);
    return file.Release();
}

namespace {

// Another process may be writing its own temporary file for the same target right now: only
// the files of processes that are gone are removed.
void RemoveStaleTemporaries(const std::string& path) {
    if (path.empty())
        return;
    const std::string folder = posix::FolderOf(path);
    const std::size_t slash = path.find_last_of('/');
    const std::string target = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> stale;
    try {
        ForEachDirectoryEntry(folder, [&](const DirectoryEntry& entry) {
            const auto writer = static_cast<pid_t>(portable::WriterOfTemporary(entry.name, target));
            if (writer > 0 && kill(writer, 0) != 0 && errno == ESRCH)
                stale.push_back(entry.name);
        });
    } catch (const SystemError&) {
        return;  // a folder we may not list: the write below tells what is wrong
    }
    for (const std::string& name : stale)
        unlink((folder + "/" + name).c_str());
}

// A rename is an entry of the folder: without this a power loss may bring back the old file.
void FlushFolder(const std::string& folder) {
    FileDescriptor handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.Get() < 0)
        ThrowFileError(FileAttempt::Write, folder, errno);
    // Some file systems cannot flush a folder (EINVAL); they keep their renames their own way.
    if (fsync(handle.Get()) != 0 && errno != EINVAL)
        ThrowFileError(FileAttempt::Write, folder, errno);
}

std::string ResolvedLink(const std::string& path) {
    std::string resolved = path;
    if (char* target = realpath(path.c_str(), nullptr)) {
        resolved = target;
        std::free(target);
    }
    return resolved;
}

}  // namespace

void ReplaceFile(const std::string& name, const std::string& bytes, const ReplaceOptions& options) {
    // Renaming over a symbolic link replaces the link; following it replaces the file it names.
    const std::string path = options.followLink ? ResolvedLink(name) : name;
    struct stat existing {};
    const bool exists = lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const mode_t mode = exists && options.keepExistingMode
                            ? (existing.st_mode & 07777) & ~options.neverGranted
                            : options.newFileMode;
    RemoveStaleTemporaries(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = portable::TemporaryNameFor(path, static_cast<unsigned long>(getpid()));
        // O_EXCL: whatever another process put at the name (a pipe, a link) is never opened.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    FileDescriptor file(fd);
    if (file.Get() < 0)
        ThrowFileError(FileAttempt::OpenForWriting, path, errno);
    try {
        std::size_t written = 0;
        WriteAll(file.Get(), bytes, path, written);
        if (fsync(file.Get()) != 0)
            ThrowFileError(FileAttempt::Write, path, errno);
        // Only now: until the bytes are complete the file stays its owner's alone.
        if (fchmod(file.Get(), mode) != 0)
            ThrowFileError(FileAttempt::OpenForWriting, path, errno);
        if (file.Close() != 0)
            ThrowFileError(FileAttempt::Write, path, errno);
        if (rename(temporary.c_str(), path.c_str()) != 0) {
            ThrowFileError(FileAttempt::Replace, path, errno);
        }
    } catch (...) {
        unlink(temporary.c_str());
        throw;
    }
    FlushFolder(posix::FolderOf(path));
}

void ReplaceFile(const std::string& path, const std::string& bytes, mode_t newFileMode) {
    ReplaceFile(path, bytes, ReplaceOptions{newFileMode, true, 0, true});
}

}  // namespace posix

void RemoveStaleTemporaryFiles(const std::string& path) {
    posix::RemoveStaleTemporaries(path);
}

}  // namespace platform
