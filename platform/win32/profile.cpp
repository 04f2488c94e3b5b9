// Profile (INI) files through the Windows profile-string functions.
#include "platform/profile.h"

#include <windows.h>

#include <climits>

#include "win32_support.h"

// <windows.h> maps WriteProfileString to WriteProfileStringW (the win.ini function), which
// would rename our definition below.
#undef WriteProfileString

namespace platform {

std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              std::size_t bufferChars) {
    if (bufferChars == 0)
        return std::string();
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
    return WritePrivateProfileStringW(win32::Wide(section).c_str(), win32::Wide(key).c_str(),
                                      win32::Wide(value).c_str(),
                                      win32::Wide(fileName).c_str()) != 0;
}

}  // namespace platform
