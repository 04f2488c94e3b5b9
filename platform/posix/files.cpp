#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "posix_support.h"

namespace platform {

const char PathSeparator = '/';

namespace {

[[noreturn]] void ThrowSystemError(const std::string& what, const std::string& path, int code) {
    throw SystemError(what + " " + path + ": " + SystemErrorText(code), code);
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    int Get() const { return fd_; }
    // Closes now and reports the error, where a failed close means lost data.
    int Close() {
        const int result = close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = write(fd, bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError("Schreibfehler in", path, errno);
        }
        written += static_cast<std::size_t>(result);
    }
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string SystemErrorText(int code) {
    char buffer[256];
    // GNU strerror_r may return a static text instead of filling the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

bool FileExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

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
        if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return DirectoryExists(path);
}

void ForEachDirectoryEntry(const std::string& directory,
                           const std::function<void(const DirectoryEntry&)>& visit) {
    std::unique_ptr<DIR, DirectoryCloser> handle(opendir(directory.c_str()));
    if (!handle)
        ThrowSystemError("Verzeichnis nicht lesbar:", directory, errno);
    const int directoryFd = dirfd(handle.get());
    while (true) {
        errno = 0;
        const dirent* entry = readdir(handle.get());
        if (!entry) {
            if (errno != 0)
                ThrowSystemError("Verzeichnis nicht lesbar:", directory, errno);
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

std::string ReadFileBytes(const std::string& path) {
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        ThrowSystemError("Datei nicht lesbar:", path, errno);
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t result = read(file.Get(), buffer, sizeof buffer);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError("Datei nicht lesbar:", path, errno);
        }
        if (result == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(result));
    }
}

void WriteFileAtomic(const std::string& path, const std::string& bytes) {
    posix::ReplaceFile(path, bytes, 0666);  // the umask applies
}

void AppendToFile(const std::string& path, const std::string& bytes) {
    // O_APPEND makes each write land at the end even while another process appends too.
    FileDescriptor file(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        ThrowSystemError("Datei nicht beschreibbar:", path, errno);
    WriteAll(file.Get(), bytes, path);
    if (file.Close() != 0)
        ThrowSystemError("Schreibfehler in", path, errno);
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
    return path.empty() ? std::string() : FolderOf(path);
}

bool IsReadableByOthers(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

void RestrictToOwner(const std::string& path) {
    if (chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) {
        ThrowSystemError("Rechte nicht änderbar:", path, errno);
    }
}

namespace posix {

void ReplaceFile(const std::string& linkOrPath, const std::string& bytes, mode_t newFileMode) {
    // Renaming over a symbolic link would replace the link, not the file it points to.
    std::string path = linkOrPath;
    if (char* resolved = realpath(linkOrPath.c_str(), nullptr)) {
        path = resolved;
        std::free(resolved);
    }
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    // Created with O_EXCL under a name of our own, so that the kernel applies the umask to a new
    // file exactly as it would to the target itself.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    FileDescriptor file(fd);
    if (file.Get() < 0)
        ThrowSystemError("Datei nicht beschreibbar:", path, errno);
    try {
        if (exists && fchmod(file.Get(), existing.st_mode & 07777) != 0) {
            ThrowSystemError("Datei nicht beschreibbar:", path, errno);
        }
        WriteAll(file.Get(), bytes, path);
        if (fsync(file.Get()) != 0)
            ThrowSystemError("Schreibfehler in", path, errno);
        if (file.Close() != 0)
            ThrowSystemError("Schreibfehler in", path, errno);
        if (rename(temporary.c_str(), path.c_str()) != 0) {
            ThrowSystemError("Datei nicht ersetzbar:", path, errno);
        }
    } catch (...) {
        unlink(temporary.c_str());
        throw;
    }
}

}  // namespace posix
}  // namespace platform
