// Single values of the shared settings file (IniFileName), read and written one profile access
// at a time. Which values there are is the settings table (Settings.h).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/profile.h"

// GetIni reads into a buffer of IniBufferChars UTF-16 units with the closing NUL: a longer value
// comes back cut to IniValueLimit units.
constexpr std::size_t IniBufferChars = 2048;
constexpr std::size_t IniValueLimit = IniBufferChars - 1;

// A value that GetIni's limit cut, used where only a whole value may serve.
class CutSettingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// What is wrong with such a value, for the sentences that report it: names the file, section
// and key, the value's length and the limit.
std::string CutValueText(const std::string& fileName, const std::string& section,
                         const std::string& key, std::size_t storedUnits);

// An InOutError naming IniFileName when the settings file is missing, cannot be read or is no
// regular file.
void CheckSettingsFile();
std::string GetIni(const std::string& fileName, const std::string& section, const std::string& key,
                   const std::string& defaultValue);
// GetIni's value (text, with the default applied) together with whether the limit cut it and the
// value as stored: for the callers that must not use a cut value as if it were whole.
platform::ProfileValue GetIniValue(const std::string& fileName, const std::string& section,
                                   const std::string& key, const std::string& defaultValue);
// The value as GetIni reads it with an empty default, but without GetIni's line in the debug log
// and without re-reading the installation paths.
platform::ProfileValue ReadIniWithoutLogLine(const std::string& fileName,
                                             const std::string& section, const std::string& key);
void SetIni(const std::string& fileName, const std::string& section, const std::string& key,
            const std::string& value);

// Warns on standard error, and in the debug log when DebugEnabled, when the settings file holds
// a password but other users may read it; true when it warned. The service calls it when its
// loop starts.
bool WarnIfSettingsReadableByOthers();
