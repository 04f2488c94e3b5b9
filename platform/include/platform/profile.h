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

// Writes key=value into section; false when the file cannot be written.
bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value);

}  // namespace platform
