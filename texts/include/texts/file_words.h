// The programs' words for what went wrong with their own files and folders (the settings file,
// the debug log, the snapshot, the installation key) and their installation. The callers that
// know which file it was word the platform's facts with these, so one failure reads the same
// wherever it happens, and each sentence stands here whole.
#pragma once

#include <string_view>

#include "texts/say.h"

enum class FileWords {
    CannotWrite,               // %1 the file
    CannotWriteReason,         // %1 the file, %2 the system's reason
    SettingsFileMissing,       // %1 the settings file
    SettingsFileNotRegular,    // %1 the settings file, %2 what it is instead
    SettingsFileUnreadable,    // %1 the settings file, %2 the system's reason
    FolderNotCreatable,        // a file name without any folder
    FolderNotCreatableReason,  // %1 the folder, %2 the system's reason
    InstallValueNotAbsolute,   // %1 the value's name, %2 the key, %3 the value
    InstallKeyUnreadable,      // %1 the key, %2 the error
    InstallKeyNotFound,        // %1 the key
    InstallKeyNotFoundInFile,  // %1 the key, %2 the file that should hold it
    InstallValueMissing,       // %1 the value's name, %2 the key
};
std::string_view Words(FileWords id);
