#include "SettingsFile.h"

#include <iostream>

#include "DebugLog.h"
#include "FilePaths.h"
#include "InOutError.h"
#include "InstallPaths.h"
#include "Settings.h"
#include "platform/files.h"
#include "platform/printable.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "texts/file_failures.h"
#include "texts/file_words.h"
#include "texts/settings_words.h"

namespace {

bool IsPasswordKey(const std::string& key) {
    return platform::ToUpper(key) == platform::ToUpper(SettingOf(Setting::Password).key);
}

std::string SettingsLine(const char* operation, const std::string& fileName,
                         const std::string& section, const std::string& key,
                         const std::string& value) {
    // The debug log never shows a password.
    return std::string("Internal | ") + operation + ": " + fileName + " - " + section + " - " +
           key + " - " + (IsPasswordKey(key) ? std::string() : value);
}

}  // namespace

void CheckSettingsFile() {
    // Without the file every setting reads as empty, and the error that follows names an empty
    // folder or an empty sender instead of the missing file.
    if (!platform::FileExists(IniFileName))
        throw InOutError(Say(FileWords::SettingsFileMissing, IniFileName));
    try {
        ThrowIfPresentButUnreadable(IniFileName);
    } catch (const platform::NotRegularFileError& error) {
        throw InOutError(Say(FileWords::SettingsFileNotRegular, IniFileName, SayKind(error.Kind())),
                         error.Code());
    } catch (const platform::SystemError& error) {
        throw InOutError(Say(FileWords::SettingsFileUnreadable, IniFileName, SayReason(error)),
                         error.Code());
    }
}

std::string CutValueText(const std::string& fileName, const std::string& section,
                         const std::string& key, std::size_t storedUnits) {
    const bool overLimit = storedUnits >= platform::LongestWholeProfileValue;
    return Say(overLimit ? SettingsWords::CutValueOverLimit : SettingsWords::CutValue, section, key,
               fileName,
               std::to_string(overLimit ? platform::LongestWholeProfileValue : storedUnits),
               std::to_string(IniValueLimit));
}

std::string GetIni(const std::string& fileName, const std::string& section, const std::string& key,
                   const std::string& defaultValue) {
    return GetIniValue(fileName, section, key, defaultValue).text;
}

platform::ProfileValue GetIniValue(const std::string& fileName, const std::string& section,
                                   const std::string& key, const std::string& defaultValue) {
    ReadInstallPaths();
    CreateFolderPart(fileName);
    platform::ProfileValue value = ReadIniWithoutLogLine(fileName, section, key);
    if (value.text.empty())
        value.text = value.stored = defaultValue;  // present but empty counts as missing
    if (DebugEnabled)
        WriteLog(SettingsLine("GetIni", fileName, section, key, value.text));
    return value;
}

platform::ProfileValue ReadIniWithoutLogLine(const std::string& fileName,
                                             const std::string& section, const std::string& key) {
    return platform::ReadProfileValue(fileName, section, key, "", IniBufferChars);
}

void SetIni(const std::string& fileName, const std::string& section, const std::string& key,
            const std::string& value) {
    ReadInstallPaths();
    if (DebugEnabled)
        WriteLog(SettingsLine("SetIni", fileName, section, key, value));
    CreateFolderPart(fileName);
    if (!platform::WriteProfileString(fileName, section, key, value)) {
        throw InOutError(Say(FileWords::CannotWrite, fileName));
    }
    // The file may hold the mail password: only its owner may read it.
    try {
        platform::RestrictToOwner(fileName);
    } catch (const platform::SystemError& error) {
        // Worded as the failed write above, which has no system reason to name.
        throw InOutError(Say(FileWords::CannotWrite, fileName), error.Code());
    }
}

bool WarnIfSettingsReadableByOthers() {
    ReadInstallPaths();
    // Readable by the process's own group is intended: the daemon's group reads the settings
    // file that root writes.
    if (IniFileName.empty() || !platform::FileExists(IniFileName) ||
        !platform::IsReadableOutsideOwnGroup(IniFileName)) {
        return false;
    }
    if (ReadSettingWithoutLogLine(Setting::Password).empty())
        return false;
    const std::string message = "Internal | " + Say(SettingsWords::ReadableByOthers, IniFileName);
    std::cerr << platform::PrintableText(message) << std::endl;
    if (DebugEnabled)
        WriteLog(message, TagFail);
    return true;
}
