// File system facilities over the wide Win32 file functions.
#include "platform/files.h"

#include <windows.h>
// windows.h first: aclapi.h needs its types.
#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../portable/temporary_names.h"
#include "platform/win32_handles.h"
#include "reparse_point.h"
#include "win32_support.h"

namespace platform {

const char PathSeparator = '\\';
const bool FileNamesIgnoreCase = true;

std::string NormalPathSpelling(const std::string& path) {
    std::string text = path;
    std::replace(text.begin(), text.end(), '/', '\\');
    // The part that names the root keeps its form: "\\\\?\\", a share's "\\\\", "C:\\", "\\", "C:".
    std::size_t root = 0;
    if (text.starts_with("\\\\?\\") || text.starts_with("\\\\.\\"))
        root = 4;
    else if (text.starts_with("\\\\"))
        root = 2;
    else if (text.size() >= 3 && text[1] == ':' && text[2] == '\\')
        root = 3;
    else if (text.starts_with('\\'))
        root = 1;
    else if (text.size() >= 2 && text[1] == ':')
        root = 2;
    std::string out = text.substr(0, root);
    bool first = true;
    for (std::size_t start = root; start <= text.size();) {
        std::size_t end = text.find('\\', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view part(text.data() + start, end - start);
        if (!part.empty() && part != ".") {
            if (!first)
                out += '\\';
            out += part;
            first = false;
        }
        start = end + 1;
    }
    return out.empty() && !path.empty() ? "." : out;
}

namespace {

using win32::UniqueHandle;
using win32::ValidHandle;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsAbsolute(const std::string& path) {
    const bool drive = path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
    const bool unc = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    return drive || unc;
}

// The service and the settings window append to the same log, and an editor or a virus
// scanner may hold a file for a moment: a sharing violation is waited out for a short while
// before it counts as an error.
constexpr int kSharingRetries = 20;
constexpr DWORD kSharingRetryMilliseconds = 25;

bool IsSharingConflict(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
           code == ERROR_ACCESS_DENIED;
}

template <typename Attempt>
bool RetryWhileShared(Attempt attempt) {
    for (int round = 0;; ++round) {
        if (attempt())
            return true;
        if (round == kSharingRetries || !IsSharingConflict(GetLastError()))
            return false;
        Sleep(kSharingRetryMilliseconds);
    }
}

void WriteAll(HANDLE file, const std::string& bytes, const std::string& path) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 20));
        DWORD done = 0;
        if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr)) {
            win32::ThrowFileError(FileAttempt::Write, path, GetLastError());
        }
        written += done;
    }
}

// Resolves a directory link to its target's attributes; false when the target is gone.
bool LinkTargetIsDirectory(const std::wstring& path) {
    UniqueHandle target = ValidHandle(
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    return target && GetFileInformationByHandle(target.get(), &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The absolute path with "." and ".." resolved and '/' turned to '\\', as the file functions
// would do it themselves for a short path; unchanged when that fails.
std::wstring FullPathName(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    return full;
}

bool ProcessIsGone(DWORD processId) {
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

void RemoveStaleTemporaries(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos || separator == 0)
        return;
    const std::string folder = path.substr(0, separator);
    const std::string target = path.substr(separator + 1);
    std::vector<std::string> stale;
    try {
        ForEachDirectoryEntry(folder, [&](const DirectoryEntry& entry) {
            const auto writer = static_cast<DWORD>(portable::WriterOfTemporary(entry.name, target));
            if (writer != 0 && ProcessIsGone(writer))
                stale.push_back(entry.name);
        });
    } catch (const SystemError&) {
        return;  // a folder we may not list: the write itself tells what is wrong
    }
    for (const std::string& name : stale)
        DeleteFileW(win32::ExtendedPath(path.substr(0, separator + 1) + name).c_str());
}

}  // namespace

namespace win32 {

std::wstring ExtendedPath(const std::string& path) {
    std::wstring wide = Wide(path);
    if (!IsAbsolute(path) || wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    wide = FullPathName(wide);
    if (wide.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + wide.substr(2);
    return L"\\\\?\\" + wide;
}

[[noreturn]] void ThrowFileError(FileAttempt attempt, const std::string& path, DWORD code) {
    throw FileError(attempt, path, static_cast<int>(code));
}

void RequireRegularFile(HANDLE file, const std::string& path, FileAttempt attempt) {
    std::optional<NotRegularKind> kind;
    const DWORD type = GetFileType(file);
    BY_HANDLE_FILE_INFORMATION information{};
    if (type == FILE_TYPE_PIPE) {
        kind = NotRegularKind::NamedPipe;
    } else if (type != FILE_TYPE_DISK) {
        kind = NotRegularKind::Device;
    } else if (GetFileInformationByHandle(file, &information)) {
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            kind = NotRegularKind::LinkOrJunction;
        } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            kind = NotRegularKind::Folder;
        }
    }
    if (kind) {
        throw NotRegularFileError(attempt, path, *kind, ERROR_BAD_FILE_TYPE);
    }
}

}  // namespace win32

std::string SystemErrorText(int code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const win32::LocalMemory<wchar_t> owned(buffer);
    if (length == 0 || buffer == nullptr)
        return std::string();
    std::wstring text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    return win32::Narrow(text);
}

void RemoveStaleTemporaryFiles(const std::string& path) {
    RemoveStaleTemporaries(path);
}

bool IsAbsolutePath(const std::string& path) {
    return IsAbsolute(path);
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::ExtendedPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
    const std::wstring wide = win32::ExtendedPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return false;
    }
    // The attributes of a link are its own; a link whose target is gone is no folder.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || LinkTargetIsDirectory(wide);
}

bool CreateDirectories(const std::string& path) {
    // Resolved first: walking up "a\\b\\..\\c" by its text would create b on the way.
    std::string folder = IsAbsolute(path) ? win32::Narrow(FullPathName(win32::Wide(path))) : path;
    while (folder.size() > 1 && IsSeparator(folder.back()) &&
           !(folder.size() == 3 && folder[1] == ':')) {
        folder.pop_back();
    }
    if (folder.empty())
        return false;
    if (DirectoryExists(folder))
        return true;
    const std::size_t separator = folder.find_last_of("\\/");
    if (separator != std::string::npos && separator > 0) {
        // The parent's own failure shows in CreateDirectoryW below.
        CreateDirectories(folder.substr(0, separator + (folder[separator - 1] == ':' ? 1 : 0)));
    }
    if (CreateDirectoryW(win32::ExtendedPath(folder).c_str(), nullptr))
        return true;
    return GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(folder);
}

void ForEachDirectoryEntry(const std::string& directory,
                           const std::function<void(const DirectoryEntry&)>& visit) {
    std::wstring pattern = win32::ExtendedPath(directory);
    if (pattern.empty() || (pattern.back() != L'\\' && pattern.back() != L'/'))
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    // FindExInfoBasic skips the short 8.3 names, and the large fetch asks for bigger batches:
    // both matter for quarantine folders with many files.
    HANDLE first = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                    nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (first == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND)
            return;  // a root folder without entries
        win32::ThrowFileError(FileAttempt::ListFolder, directory, code);
    }
    const win32::UniqueSearch search(first);
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        DirectoryEntry entry;
        entry.name = win32::Narrow(name);
        entry.isDirectoryLink = win32::IsDirectoryLink(found.dwFileAttributes, found.dwReserved0);
        entry.isDirectory =
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !entry.isDirectoryLink;
        visit(entry);
    } while (FindNextFileW(search.get(), &found));
    const DWORD code = GetLastError();
    if (code != ERROR_NO_MORE_FILES) {
        win32::ThrowFileError(FileAttempt::ListFolder, directory, code);
    }
}

std::string ReadFileBytes(const std::string& path, std::uint64_t limit) {
    UniqueHandle file = ValidHandle(
        CreateFileW(win32::ExtendedPath(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        win32::ThrowFileError(FileAttempt::Read, path, GetLastError());
    // A pipe's server or a device would keep the read below waiting, deaf to a stop.
    win32::RequireRegularFile(file.get(), path, FileAttempt::Read);
    const auto tooLarge = [&](std::uint64_t size) {
        throw FileTooLargeError(path, size, limit, ERROR_FILE_TOO_LARGE);
    };
    std::string bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
        if (static_cast<std::uint64_t>(size.QuadPart) > limit)
            tooLarge(static_cast<std::uint64_t>(size.QuadPart));
        // A 32-bit program cannot even address some sizes that the limit lets through.
        if (static_cast<std::uint64_t>(size.QuadPart) > bytes.max_size())
            tooLarge(static_cast<std::uint64_t>(size.QuadPart));
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    std::vector<char> buffer(65536);
    while (true) {
        DWORD done = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &done,
                      nullptr)) {
            win32::ThrowFileError(FileAttempt::Read, path, GetLastError());
        }
        if (done == 0)
            return bytes;
        // A file that grows while it is read is held to the same limit.
        if (done > limit - bytes.size())
            tooLarge(bytes.size() + done);
        bytes.append(buffer.data(), done);
    }
}

void WriteFileAtomic(const std::string& path, const std::string& bytes) {
    RemoveStaleTemporaries(path);
    const std::string temporary = portable::TemporaryNameFor(path, GetCurrentProcessId());
    const std::wstring temporaryWide = win32::ExtendedPath(temporary);
    const std::wstring targetWide = win32::ExtendedPath(path);
    // A replaced file keeps its hidden and system marks, which MoveFileExW would drop.
    const DWORD previous = GetFileAttributesW(targetWide.c_str());
    const DWORD kept = previous == INVALID_FILE_ATTRIBUTES
                           ? 0
                           : previous & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    {
        UniqueHandle file =
            ValidHandle(CreateFileW(temporaryWide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | kept, nullptr));
        if (!file)
            win32::ThrowFileError(FileAttempt::OpenForWriting, path, GetLastError());
        try {
            WriteAll(file.get(), bytes, path);
            if (!FlushFileBuffers(file.get())) {
                win32::ThrowFileError(FileAttempt::Write, path, GetLastError());
            }
        } catch (...) {
            file.reset();
            DeleteFileW(temporaryWide.c_str());
            throw;
        }
    }
    const bool moved = RetryWhileShared([&] {
        return MoveFileExW(temporaryWide.c_str(), targetWide.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
    if (!moved) {
        const DWORD code = GetLastError();
        DeleteFileW(temporaryWide.c_str());
        win32::ThrowFileError(FileAttempt::Replace, path, code);
    }
}

void AppendToFile(const std::string& path, const std::string& bytes) {
    const std::wstring wide = win32::ExtendedPath(path);
    HANDLE opened = INVALID_HANDLE_VALUE;
    // FILE_APPEND_DATA without FILE_WRITE_DATA makes every write land at the current end of
    // the file, also while another process appends through its own handle.
    RetryWhileShared([&] {
        opened =
            CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        return opened != INVALID_HANDLE_VALUE;
    });
    UniqueHandle file = ValidHandle(opened);
    if (!file)
        win32::ThrowFileError(FileAttempt::OpenForWriting, path, GetLastError());
    // The link itself was opened, not its target: refused before a byte is written.
    win32::RequireRegularFile(file.get(), path, FileAttempt::OpenForWriting);
    WriteAll(file.get(), bytes, path);
}

bool RemoveFile(const std::string& path) {
    return DeleteFileW(win32::ExtendedPath(path).c_str()) != 0;
}

void SetFileHidden(const std::string& path, bool hidden) {
    const std::wstring wide = win32::ExtendedPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        win32::ThrowFileError(FileAttempt::ReadAttributes, path, GetLastError());
    }
    DWORD wanted =
        hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~FILE_ATTRIBUTE_HIDDEN;
    if (wanted == attributes)
        return;
    if (wanted == 0)
        wanted = FILE_ATTRIBUTE_NORMAL;  // 0 is not accepted as "no attributes"
    if (!SetFileAttributesW(wide.c_str(), wanted)) {
        win32::ThrowFileError(FileAttempt::ChangeAttributes, path, GetLastError());
    }
}

std::string ProgramPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::string();
        if (length < buffer.size()) {
            buffer.resize(length);
            return win32::Narrow(buffer);
        }
        buffer.resize(buffer.size() * 2);  // the name was cut to the buffer
    }
}

std::string ProgramFolder() {
    const std::string path = ProgramPath();
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

namespace {

// The settings file is shared by the service (LocalSystem) and the settings window (run by an
// administrator): on Windows these two trustees stand where the owner stands on POSIX.
class WellKnownSid {
  public:
    explicit WellKnownSid(WELL_KNOWN_SID_TYPE type) {
        DWORD size = sizeof(bytes_);
        if (!CreateWellKnownSid(type, nullptr, bytes_, &size)) {
            win32::ThrowFileError(FileAttempt::NameAccount, std::string(), GetLastError());
        }
    }
    PSID Get() { return bytes_; }

  private:
    alignas(DWORD) BYTE bytes_[SECURITY_MAX_SID_SIZE];
};

// Rights that let a trustee see the content; the generic ones are what an entry may still hold
// when a tool wrote it unmapped.
constexpr ACCESS_MASK ContentReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;

}  // namespace

namespace win32 {

// Only allow entries are looked at: whether a deny entry shuts out every user whom an allow
// entry lets in would take an access check per user. Erring towards the warning is the safe side.
bool SecurityDescriptorLetsOthersRead(PSECURITY_DESCRIPTOR descriptor) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
        return false;
    if (!present || dacl == nullptr)
        return true;  // no DACL at all lets everyone in
    PSID owner = nullptr;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted))
        owner = nullptr;
    WellKnownSid system(WinLocalSystemSid);
    WellKnownSid administrators(WinBuiltinAdministratorsSid);
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* ace = nullptr;
        if (!GetAce(dacl, index, &ace))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // An inherit-only entry is for new files in a folder, not for the object itself.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID trustee = &allowed->SidStart;
        // As with POSIX mode bits, the file's owner is no "other".
        const bool ownTrustee = EqualSid(trustee, system.Get()) ||
                                EqualSid(trustee, administrators.Get()) ||
                                (owner != nullptr && EqualSid(trustee, owner));
        if ((allowed->Mask & ContentReadRights) != 0 && !ownTrustee)
            return true;
    }
    return false;
}

}  // namespace win32

bool IsReadableByOthers(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result =
        GetNamedSecurityInfoW(win32::ExtendedPath(path).c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor);
    const win32::LocalMemory<void> owned(descriptor);
    return result == ERROR_SUCCESS && win32::SecurityDescriptorLetsOthersRead(descriptor);
}

// Windows has no group of the service's own that should read the file, and no sandbox that
// turns a folder read-only.
bool IsReadableOutsideOwnGroup(const std::string& path) {
    return IsReadableByOthers(path);
}

bool IsReadOnlyFileSystemError(int /*code*/) {
    return false;
}

// An explicit DACL that is protected: the folder's entries (in Program Files, read for Users)
// are no longer inherited, also not when the folder's rights change later. Set as a whole with
// SetFileSecurityW and SE_DACL_PROTECTED in the descriptor: Wine's SetNamedSecurityInfoW merges
// the folder's entries back in even when asked for a protected DACL.
void RestrictToOwner(const std::string& path) {
    WellKnownSid system(WinLocalSystemSid);
    WellKnownSid administrators(WinBuiltinAdministratorsSid);
    const DWORD aceBase = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);
    const DWORD aclSize =
        sizeof(ACL) + 2 * aceBase + GetLengthSid(system.Get()) + GetLengthSid(administrators.Get());
    std::vector<DWORD> aclMemory((aclSize + sizeof(DWORD) - 1) / sizeof(DWORD));
    auto* acl = reinterpret_cast<PACL>(aclMemory.data());
    SECURITY_DESCRIPTOR descriptor{};
    if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, system.Get()) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, administrators.Get()) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) ||
        !SetFileSecurityW(win32::ExtendedPath(path).c_str(), DACL_SECURITY_INFORMATION,
                          &descriptor)) {
        win32::ThrowFileError(FileAttempt::RestrictRights, path, GetLastError());
    }
}

}  // namespace platform
