// File system facilities. Paths are UTF-8; on Windows they are turned to UTF-16 (with the
// \\?\ form for long paths) inside this layer.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.h"

namespace platform {

// '\\' on Windows, '/' on POSIX.
extern const char PathSeparator;
// Whether the file system takes two names that differ in letter case for one (Windows).
extern const bool FileNamesIgnoreCase;

// One spelling for every way of writing the same path: separators as the system writes them
// (Windows: '/' becomes '\\'), doubled separators and "." components dropped, no separator at the
// end except a root's ("/", "C:\\"). The leading "\\\\" of a share and "\\\\?\\" stay; letter
// case and ".." stay as written (".." after a link is not the folder above).
std::string NormalPathSpelling(const std::string& path);

// An operating-system error: Code() is errno / GetLastError().
class SystemError : public Failure {
  public:
    SystemError(const std::string& attempt, Facts facts) : Failure(attempt, std::move(facts)) {}
    int Code() const { return static_cast<int>(Known().code); }
};

// What the file facilities attempted when they failed (files.h, file_listing.h,
// instance_lock.h). The subject of the facts is the file or folder, empty for NameAccount.
enum class FileAttempt {
    Read,              // opening or reading a file's content
    OpenForWriting,    // opening or creating a file to write it
    Write,             // a write or flush refused half-way
    Replace,           // the rename of the finished copy over the file
    ListFolder,        // opening or reading a folder's entries
    ListTree,          // walking every file below a folder
    RestrictRights,    // narrowing who may read a file
    ReadAttributes,    // Windows: a file's attributes
    ChangeAttributes,  // Windows: a file's attributes
    NameAccount,       // Windows: a well-known account's SID
    Lock,              // the instance lock's file or folder
};
// A name for a programmer's summary, e.g. "open for writing"; never a user's text.
const char* AttemptName(FileAttempt attempt);

// A file facility's failure: what was attempted, on which path, the system's code and text.
class FileError : public SystemError {
  public:
    FileError(FileAttempt attempt, Facts facts)
        : SystemError(AttemptName(attempt), std::move(facts)), attempt_(attempt) {}
    // The facts of a failure with the system's code: subject path, code and its system text.
    FileError(FileAttempt attempt, const std::string& path, int code);
    FileAttempt Attempt() const { return attempt_; }

  private:
    FileAttempt attempt_;
};

// What stands at a name where the program expects a regular file.
enum class NotRegularKind {
    Unknown,
    NamedPipe,        // Windows: any pipe
    Fifo,             // POSIX: a FIFO
    CharacterDevice,  // POSIX
    BlockDevice,      // POSIX
    Device,           // Windows: any device
    Socket,
    Folder,
    SymbolicLink,
    LinkOrJunction,  // Windows: any reparse point
};

// A name where the program expects a regular file holds something else: a named pipe, a device,
// a socket, a folder, or a symbolic link where none may be followed. Such a file is never read
// or written (a named pipe without a writer would block the open for ever). The facts: the
// attempt that met it, the path, Kind() and the system's code (EINVAL, ELOOP, ENXIO,
// ERROR_BAD_FILE_TYPE).
class NotRegularFileError : public FileError {
  public:
    NotRegularFileError(FileAttempt attempt, const std::string& path, NotRegularKind kind,
                        int code);
    NotRegularKind Kind() const { return kind_; }

  private:
    NotRegularKind kind_;
};

// The system's text for an error code (strerror / FormatMessageW); empty when the system has
// none for it.
std::string SystemErrorText(int code);
// The facts of a refusal that the system names by its error code: the code, the system's text
// for it, what was refused (may be empty) and the facility's further details.
Facts SystemFacts(int code, std::string subject = {}, std::vector<std::string> details = {});

// A path that names the same file whatever the current folder: "/..." on POSIX; "C:\\..." or a
// UNC path on Windows.
bool IsAbsolutePath(const std::string& path);

bool FileExists(const std::string& path);       // exists and is not a directory
bool DirectoryExists(const std::string& path);  // exists and is a directory (links followed)

// Creates the directory and all missing parents; false when that fails. POSIX: the folders made
// are 0755 at most, whatever the umask (the umask may take more away).
bool CreateDirectories(const std::string& path);

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    // A symbolic link or junction (reparse point) that points to a directory; listers do not
    // descend into it, so link loops cannot hang a recursive walk.
    bool isDirectoryLink = false;
};

// Calls visit for every entry of directory (hidden and system entries included, "." and ".."
// excluded). Throws FileError (ListFolder) when the directory cannot be opened. The search handle
// is closed also when visit throws.
void ForEachDirectoryEntry(const std::string& directory,
                           const std::function<void(const DirectoryEntry&)>& visit);

// Whole-file read; throws FileError (Read), NotRegularFileError for anything but a regular file (a
// link at the name is followed). The open never waits, whatever is at the name. A file longer
// than limit bytes is not read (nor the part of it up to the limit kept): FileTooLargeError.
std::string ReadFileBytes(const std::string& path,
                          std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

// A file that is longer than its reader takes (attempt Read). The facts: the path, the details
// Size() and Limit() in bytes, and the system's code for a file too large (EFBIG,
// ERROR_FILE_TOO_LARGE).
class FileTooLargeError : public FileError {
  public:
    FileTooLargeError(const std::string& path, std::uint64_t size, std::uint64_t limit, int code);
    // What the file held when it was found too large (at least the limit plus one).
    std::uint64_t Size() const { return size_; }
    std::uint64_t Limit() const { return limit_; }

  private:
    std::uint64_t size_;
    std::uint64_t limit_;
};

// Replaces the file atomically (temporary file "<name>.~<pid>-<n>.tmp" in the same folder, created
// exclusively, flushed, renamed over the target, folder flushed): readers see the old or the new
// content, never a part. A symbolic link at the name is replaced, never written through. A new
// file is 0644 on POSIX whatever the umask; an existing one keeps its bits but never stays
// writable by group or others. Temporary files of writers that are gone are removed. Throws
// FileError (OpenForWriting, Write, Replace).
void WriteFileAtomic(const std::string& path, const std::string& bytes);
// Removes the temporary files that writers which are gone left for path, as WriteFileAtomic does
// before it writes; for a program's start, so that a killed run leaves nothing behind for long.
void RemoveStaleTemporaryFiles(const std::string& path);

// Appends bytes to the file (created when missing, not writable by others) so that another
// process appending at the same time cannot make the write fail. A write that fails part-way is
// cut off again where the file allows it, so the file does not end in a partial line. A symbolic
// link (or junction) at the name is never followed: whoever can plant one in the folder would
// otherwise have the program append to any file it may write. Throws FileError, and
// NotRegularFileError for a link or anything else but a regular file at the name.
void AppendToFile(const std::string& path, const std::string& bytes);

bool RemoveFile(const std::string& path);
// Sets or clears the hidden attribute (POSIX: nothing to do, dot-names are not used); throws
// FileError (ReadAttributes, ChangeAttributes).
void SetFileHidden(const std::string& path, bool hidden);

// Folder of the running program, without a trailing separator.
std::string ProgramFolder();
// Full path of the running program file.
std::string ProgramPath();

// RestrictToOwner lets only the file's owner read and write it: POSIX 0600; Win32 a protected
// (not inherited) DACL for SYSTEM and Administrators, the accounts of the service and of the
// settings window. IsReadableByOthers: true when anyone else may read it (group or world bits on
// POSIX; on Win32 an allow entry for a trustee other than those two and the file's owner, or no
// DACL); false when it cannot be asked.
bool IsReadableByOthers(const std::string& path);
void RestrictToOwner(const std::string& path);

// True when others than the file's owner and the members of the process's own group may read
// the file. (A settings file of root:daemon-group 0640: readable by the daemon's group is intended,
// readable by anyone else is a leak.) Windows: IsReadableByOthers.
bool IsReadableOutsideOwnGroup(const std::string& path);

// True for the system error code of a write to a read-only file system, which is what a
// sandboxed service gets for a path outside the folders it may write.
bool IsReadOnlyFileSystemError(int code);

}  // namespace platform
