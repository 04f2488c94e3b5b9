// Helpers shared by the Win32 implementations of the platform facilities (not part of the
// platform API). wchar_t is UTF-16 on Windows, so the wide forms are the UTF-16 texts of the
// core's UTF-8 strings.
#pragma once

#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/win32_text.h"

namespace platform::win32 {

// The path in the form the file functions accept beyond MAX_PATH: an absolute path is
// normalised (".", "..", '/') and gets the "\\?\" prefix; a relative path is left as it is.
std::wstring ExtendedPath(const std::string& path);

// Throws FileError: the attempt on path, code and the system's text for it.
[[noreturn]] void ThrowFileError(FileAttempt attempt, const std::string& path, DWORD code);

// Throws NotRegularFileError (met at attempt) naming path unless the open handle is a file on a
// disk: not a pipe, console or other device, not a folder, and not a link or junction (whose own
// attributes show only where it was opened with FILE_FLAG_OPEN_REPARSE_POINT).
void RequireRegularFile(HANDLE file, const std::string& path, FileAttempt attempt);

// Whether the descriptor's DACL lets anyone but SYSTEM, the Administrators and the owner read the
// content (no DACL at all lets everyone in). The decision of IsReadableByOthers.
bool SecurityDescriptorLetsOthersRead(PSECURITY_DESCRIPTOR descriptor);

}  // namespace platform::win32
