/*
 * Builds the file, size and privilege errors. Each constructor looks up the system's text for the
 * code through SystemFacts. It uses the path or account as the subject and adds details such as
 * the entry kind, the sizes or the system call. It then hands these to its base.
 */
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/privileges.h"

namespace platform {

// The attempt's word begins the summary; a value outside the listed enumerators falls out of the
// switch to "file".
const char* AttemptName(FileAttempt attempt) {
    switch (attempt) {
        case FileAttempt::Read:
            return "read";
        case FileAttempt::OpenForWriting:
            return "open for writing";
        case FileAttempt::Write:
            return "write";
        case FileAttempt::Replace:
            return "replace";
        case FileAttempt::ListFolder:
            return "list folder";
        case FileAttempt::ListTree:
            return "list tree";
        case FileAttempt::RestrictRights:
            return "restrict rights";
        case FileAttempt::ReadAttributes:
            return "read attributes";
        case FileAttempt::ChangeAttributes:
            return "change attributes";
        case FileAttempt::NameAccount:
            return "name account";
        case FileAttempt::Lock:
            return "lock";
    }
    return "file";
}

namespace {

// The kind becomes a detail of NotRegularFileError; Unknown and any unlisted value both read "not
// a regular file".
const char* KindName(NotRegularKind kind) {
    switch (kind) {
        case NotRegularKind::Unknown:
            return "not a regular file";
        case NotRegularKind::NamedPipe:
            return "named pipe";
        case NotRegularKind::Fifo:
            return "fifo";
        case NotRegularKind::CharacterDevice:
            return "character device";
        case NotRegularKind::BlockDevice:
            return "block device";
        case NotRegularKind::Device:
            return "device";
        case NotRegularKind::Socket:
            return "socket";
        case NotRegularKind::Folder:
            return "folder";
        case NotRegularKind::SymbolicLink:
            return "symbolic link";
        case NotRegularKind::LinkOrJunction:
            return "link or junction";
    }
    return "not a regular file";
}

// The system call behind each step of dropping root, shown as a detail; an unlisted value gives an
// empty name.
const char* SystemCall(PrivilegeAttempt attempt) {
    switch (attempt) {
        case PrivilegeAttempt::KeepCapabilities:
            return "prctl(PR_SET_KEEPCAPS)";
        case PrivilegeAttempt::SetGroups:
            return "setgroups";
        case PrivilegeAttempt::SetGroupIds:
            return "setresgid";
        case PrivilegeAttempt::SetUserIds:
            return "setresuid";
        case PrivilegeAttempt::LimitCapabilities:
            return "capset";
        case PrivilegeAttempt::EndKeepCapabilities:
            return "prctl";
    }
    return "";
}

}  // namespace

// Pairs the code with the system's text for it, so each error below carries both the number and
// its words.
Facts SystemFacts(int code, std::string subject, std::vector<std::string> details) {
    return Facts{.subject = std::move(subject),
                 .details = std::move(details),
                 .code = code,
                 .systemText = SystemErrorText(code)};
}

// Only the path as subject, with no detail.
FileError::FileError(FileAttempt attempt, const std::string& path, int code)
    : FileError(attempt, SystemFacts(code, path)) {}

NotRegularFileError::NotRegularFileError(FileAttempt attempt, const std::string& path,
                                         NotRegularKind kind, int code)
    : FileError(attempt, SystemFacts(code, path, {KindName(kind)})), kind_(kind) {}

// Always reported as a read; the details are the size, then the limit, as decimal text, e.g.
// {"5000000", "1048576"}.
FileTooLargeError::FileTooLargeError(const std::string& path, std::uint64_t size,
                                     std::uint64_t limit, int code)
    : FileError(FileAttempt::Read,
                SystemFacts(code, path, {std::to_string(size), std::to_string(limit)})),
      size_(size),
      limit_(limit) {}

// Every privilege step reports under the one attempt "drop root"; which step failed shows only as
// its call's name in the details and in attempt_.
PrivilegeError::PrivilegeError(PrivilegeAttempt attempt, const std::string& account, int code)
    : SystemError("drop root", SystemFacts(code, account, {SystemCall(attempt)})),
      attempt_(attempt) {}

}  // namespace platform
