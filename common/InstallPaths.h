// Finding the installation: the installation key and the paths of the settings file, the debug
// log and the snapshot derived from it.
#pragma once

#include <string>

// Module state, one copy per process. Empty at program start.
extern std::string IniFileName;
extern std::string LogFileName;
extern std::string DatabaseFileName;

// The installation key under HKEY_LOCAL_MACHINE.
extern const char* const InstallKeyPath;  // "SOFTWARE\\brevon\\Quarvis Service for Antivirus"

// Throws InOutError naming the value when "InstallDir", "LogDir" or "Database" holds a relative
// path.
void ReadInstallPaths();
// ReadInstallPaths, then an InOutError that says what is wrong when the installation key cannot
// be found or read (naming the file that stands for it on POSIX), "InstallDir", "LogDir" or
// "Database" is missing or empty, or the settings file is missing or cannot be read
// (CheckSettingsFile). The service calls it when its loop starts, and the administrator's
// commands before they begin; the settings window keeps the documented behaviour of a missing
// key and of a missing settings file.
void CheckInstallation();
