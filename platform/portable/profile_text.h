// Profile (INI) files read and edited as text, with the observable rules of
// GetPrivateProfileStringW and WritePrivateProfileStringW (not part of the platform API). POSIX
// reads and writes every settings file this way; Win32 only the UTF-8 files, which the Windows
// functions would read, and write back, in the ANSI code page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::portable {

// Whether two section or key names are the same one: without regard to case, by the rules of
// each system (defined beside its profile functions).
bool SameProfileName(const std::string& left, const std::string& right);

// The value as the profile functions return it, from the file's bytes (UTF-8 with or without its
// mark, or UTF-16 with its mark); nullopt bytes is a missing file. defaultValue when the file,
// the section or the key is missing; cut to bufferChars - 1 UTF-16 units.
std::string ReadProfileValue(const std::optional<std::string>& fileBytes,
                             const std::string& section, const std::string& key,
                             const std::string& defaultValue, std::size_t bufferChars);

// The file's bytes with key=value written into section, in the file's own encoding and line
// ends; nullopt bytes makes a new file (UTF-8 without mark, CR LF).
std::string WithProfileValue(const std::optional<std::string>& fileBytes,
                             const std::string& section, const std::string& key,
                             const std::string& value);

// UTF-8 that nothing marks as such: no byte-order mark, well-formed UTF-8 throughout and at least
// one byte outside ASCII (a file of ASCII alone reads the same in every encoding). What Notepad
// saves by default.
bool IsUnmarkedUtf8(std::string_view bytes);

}  // namespace platform::portable
