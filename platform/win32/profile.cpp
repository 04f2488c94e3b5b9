// Profile (INI) files through the Windows profile-string functions, except for files in UTF-8:
// those functions read a file without a UTF-16 mark in the ANSI code page, so the UTF-8 that
// Notepad saves by default ("Änderung") would come back as "Ã„nderung", and a write would put
// ANSI text into it. Such a file is read and written here by the same rules instead. UTF-16
// files with their mark and ANSI files stay with the Windows functions.
#include "platform/profile.h"

#include <windows.h>

#include <climits>
#include <optional>

#include "../portable/profile_text.h"
#include "base/unicode.h"
#include "platform/files.h"
#include "platform/win32_handles.h"
#include "win32_support.h"

// <windows.h> maps WriteProfileString to WriteProfileStringW (the win.ini function), which
// would rename our definition below.
#undef WriteProfileString

namespace platform {

namespace portable {

// The profile functions compare names without regard to case, character by character.
bool SameProfileName(const std::string& left, const std::string& right) {
    return CompareStringOrdinal(win32::Wide(left).c_str(), -1, win32::Wide(right).c_str(), -1,
                                TRUE) == CSTR_EQUAL;
}

}  // namespace portable

namespace {

// The bytes of a settings file that is UTF-8 (marked or not), nullopt for every other file, a
// missing or unreadable one included: the Windows functions take those.
std::optional<std::string> Utf8FileBytes(const std::string& fileName) {
    if (!FileExists(fileName))
        return std::nullopt;
    try {
        std::string bytes = ReadFileBytes(fileName);
        if (base::EncodingByMark(bytes) == base::MarkedEncoding::Utf8 ||
            portable::IsUnmarkedUtf8(bytes)) {
            return bytes;
        }
    } catch (const SystemError&) {
    }
    return std::nullopt;
}

// Rewrites the file in place, as WritePrivateProfileStringW does: a new file would lose the
// protected DACL that keeps the password from other users.
bool RewriteFile(const std::string& fileName, const std::string& bytes) {
    const win32::UniqueHandle file = win32::ValidHandle(
        CreateFileW(win32::ExtendedPath(fileName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        DWORD done = 0;
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 20));
        if (!WriteFile(file.get(), bytes.data() + written, chunk, &done, nullptr) || done == 0)
            return false;
        written += done;
    }
    return SetEndOfFile(file.get()) != 0 && FlushFileBuffers(file.get()) != 0;
}

}  // namespace

std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              std::size_t bufferChars) {
    if (bufferChars == 0)
        return std::string();
    if (const std::optional<std::string> utf8 = Utf8FileBytes(fileName))
        return portable::ReadProfileValue(utf8, section, key, defaultValue, bufferChars);
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bufferChars, INT_MAX));
    std::wstring buffer(size, L'\0');
    // The profile functions do not take the \\?\ form, and a name without a folder would be
    // looked for in the Windows folder: callers pass full paths.
    const DWORD length = GetPrivateProfileStringW(
        win32::Wide(section).c_str(), win32::Wide(key).c_str(), win32::Wide(defaultValue).c_str(),
        buffer.data(), size, win32::Wide(fileName).c_str());
    return win32::Narrow(buffer.data(), length);
}

bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value) {
    if (const std::optional<std::string> utf8 = Utf8FileBytes(fileName))
        return RewriteFile(fileName, portable::WithProfileValue(utf8, section, key, value));
    return WritePrivateProfileStringW(win32::Wide(section).c_str(), win32::Wide(key).c_str(),
                                      win32::Wide(value).c_str(),
                                      win32::Wide(fileName).c_str()) != 0;
}

}  // namespace platform
