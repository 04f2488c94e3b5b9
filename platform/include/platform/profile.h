// Single-value access to Windows profile (INI) files.
// Win32: GetPrivateProfileStringW / WritePrivateProfileStringW. POSIX: our own implementation
// with the same observable rules (case-insensitive section and key names, blanks trimmed, one
// pair of enclosing quotes dropped on read, value cut to bufferChars - 1 UTF-16 units, file and
// section created on first write, in-place update keeping the rest of the file).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Returns the value, or defaultValue when the file, section or key is missing.
std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              std::size_t bufferChars);

// A value as ReadProfileString gives it for bufferChars, and whether that buffer cut it: the
// profile functions cut a longer value without a word, and a cut list of addresses or a cut
// template still looks like a value. Found by reading once more with a buffer large enough when
// the value fills the first one.
struct ProfileValue {
    std::string text;             // as ReadProfileString returns it for bufferChars
    bool cut = false;             // the stored value is longer than bufferChars - 1 units
    std::string stored;           // the value as stored (text when it was not cut)
    std::size_t storedUnits = 0;  // its length in UTF-16 code units
};
// Values longer than this many UTF-16 units are read only this far into `stored` (still cut).
constexpr std::size_t LongestWholeProfileValue = 1024 * 1024;
ProfileValue ReadProfileValue(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              std::size_t bufferChars);

// Writes key=value into section; false when the file cannot be written.
bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value);

}  // namespace platform
