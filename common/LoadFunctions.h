// The shared settings library of the service and the settings window: installation paths,
// settings file, debug log, password scrambling, file lister, service status and control.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/file_listing.h"

// Module state, one copy per process. Empty / false at program start.
extern std::string IniFileName;
extern std::string LogFileName;
extern std::string DatabaseFileName;
extern bool DebugEnabled;

// The 8-bit key of ScramblePassword. Starts at the build value; ReadInstallPaths takes the
// installation key's optional text value "ScrambleKey" (decimal or 0x-hex) when present.
extern std::uint8_t ScrambleKey;

extern const std::array<const char*, 3> LogTags;  // "[Fail]", "[O.K.]", "[LOG-MESSAGE]"
enum LogTag { TagFail = 0, TagOk = 1, TagMessage = 2 };

// The installation key under HKEY_LOCAL_MACHINE.
extern const char* const InstallKeyPath;  // "SOFTWARE\\brevon\\Quarvis Service for Antivirus"

// An I/O error with the documented text ("Verzeichnis kann nicht erstellt werden", ...).
class InOutError : public std::runtime_error {
  public:
    InOutError(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

  private:
    int code_;
};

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
// An InOutError naming IniFileName when the settings file is missing, cannot be read or is no
// regular file.
void CheckSettingsFile();
std::string GetIni(const std::string& fileName, const std::string& section, const std::string& key,
                   const std::string& defaultValue);
void SetIni(const std::string& fileName, const std::string& section, const std::string& key,
            const std::string& value);
void WriteLog(const std::string& fileName, const std::string& message, int tag,
              const platform::LocalDateTime& time);
// Convenience for the callers: LogFileName, current time.
void WriteLog(const std::string& message, int tag = TagMessage);

std::string ScramblePassword(const std::string& text);

// Warns on standard error, and in the debug log when DebugEnabled, when the settings file holds
// a password but other users may read it; true when it warned. The service calls it when its
// loop starts.
bool WarnIfSettingsReadableByOthers();

// Appends the full path of every file below path (recursing into sub-folders when recurse),
// sub-folders before the folder's own files. Links to folders are not followed. "*" and "*.*"
// match every name.
void ListFiles(const std::string& path, std::vector<std::string>& list, const std::string& mask,
               bool recurse);
// The same into a packed list (no allocation per file), with the folders that could not be
// read (path itself included), whose files are missing from the list.
void ListFiles(const std::string& path, platform::PathList& list, const std::string& mask,
               bool recurse, std::vector<platform::UnreadableFolder>& unreadable);

// Service status and control through the service control manager.
std::uint32_t GetServiceState(const std::string& serviceName);
bool ServiceAction(const std::string& serviceName, const std::string& action);
