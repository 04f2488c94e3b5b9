// Single values of the shared settings file (IniFileName), read and written one profile access
// at a time. Which values there are is the settings table (Settings.h).
#pragma once

#include <string>

// An InOutError naming IniFileName when the settings file is missing, cannot be read or is no
// regular file.
void CheckSettingsFile();
std::string GetIni(const std::string& fileName, const std::string& section, const std::string& key,
                   const std::string& defaultValue);
// The value as GetIni reads it with an empty default, but without GetIni's line in the debug log
// and without re-reading the installation paths.
std::string ReadIniWithoutLogLine(const std::string& fileName, const std::string& section,
                                  const std::string& key);
void SetIni(const std::string& fileName, const std::string& section, const std::string& key,
            const std::string& value);

// Warns on standard error, and in the debug log when DebugEnabled, when the settings file holds
// a password but other users may read it; true when it warned. The service calls it when its
// loop starts.
bool WarnIfSettingsReadableByOthers();
