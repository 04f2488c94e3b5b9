/*
 * Maps each Setting to its SettingsTable row and reads or writes it in the settings file through
 * the profile helpers, applying the default of the chosen reader. A compile-time check keeps the
 * table in Setting order. The reads that return plain text refuse a cut value by throwing
 * CutSettingError.
 */
#include "Settings.h"

#include <utility>

#include "InstallPaths.h"
#include "SettingsFile.h"
#include "platform/text.h"
#include "texts/settings_words.h"

namespace {

// Each row's setting must equal its index and the table must end at Debug, so SettingOf can index
// it directly; a row that is missing or out of place fails the build.
constexpr bool TableFollowsSettingOrder() {
    for (std::size_t i = 0; i < SettingsTable.size(); ++i) {
        if (static_cast<std::size_t>(SettingsTable[i].setting) != i)
            return false;
    }
    return SettingsTable.size() == static_cast<std::size_t>(Setting::Debug) + 1;
}
static_assert(TableFollowsSettingOrder(), "SettingOf indexes the table by Setting");

const char* DefaultFor(const SettingEntry& entry, Reader reader) {
    switch (reader) {
        case Reader::Service:
            return entry.serviceDefault;
        case Reader::Window:
            return entry.windowDefault;
        // AsStored applies no default, so an empty stored value stays empty.
        case Reader::AsStored:
            break;
    }
    return "";
}

std::string WholeText(const SettingEntry& entry, platform::ProfileValue value) {
    // Thrown rather than returned, so only a whole value reaches a caller of ReadSetting or
    // ReadSettingWithoutLogLine.
    if (value.cut)
        throw CutSettingError(
            Say(SettingsWords::CutValueUnused,
                CutValueText(IniFileName, entry.section, entry.key, value.storedUnits)));
    return std::move(value.text);
}

}  // namespace

std::string ReadSetting(Setting setting, Reader reader) {
    const SettingEntry& entry = SettingOf(setting);
    return WholeText(entry, ReadSettingValue(setting, reader));
}

platform::ProfileValue ReadSettingValue(Setting setting, Reader reader) {
    const SettingEntry& entry = SettingOf(setting);
    // GetIniValue also puts the default in place of a value that is present but empty: for
    // TlsIndex, Window gives "0" and Service gives "".
    return GetIniValue(IniFileName, entry.section, entry.key, DefaultFor(entry, reader));
}

void WriteSetting(Setting setting, const std::string& value) {
    const SettingEntry& entry = SettingOf(setting);
    SetIni(IniFileName, entry.section, entry.key, value);
}

std::string ReadSettingWithoutLogLine(Setting setting) {
    const SettingEntry& entry = SettingOf(setting);
    return WholeText(entry, ReadIniWithoutLogLine(IniFileName, entry.section, entry.key));
}

bool ReadDebugMode() {
    return platform::ToUpper(ReadSetting(Setting::Debug, Reader::AsStored)) == "Y";
}
