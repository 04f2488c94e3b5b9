// The values of the settings file: where each one is kept, and what each reader takes for it
// when it is missing or empty. Every read and write of a setting goes through this table, so a
// key is spelt in one place only.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/profile.h"

enum class Setting {
    CheckInterval,      // "QCheck", seconds
    WatchedFolder,      // "QPath"
    Notifications,      // "QNotify", "N": timed checks only
    PasswordScrambled,  // "PassEncrypt"
    From,
    To,
    SmtpServer,
    SmtpPort,
    TlsIndex,
    Username,
    Password,
    Subject,
    Message,
    Auth,           // "", "Login" or "OAuth2"; no control in the window, which leaves it as it is
    OAuthTokenUrl,  // the OAuth 2.0 token endpoint (https only)
    OAuthClientId,
    OAuthScope,
    Heartbeat,    // "Heartbeat", a span: the "still watching" mail after that much silence
    MailGap,      // "MailGap", a span: the least time between two change mails
    PingUrl,      // "PingUrl": fetched after a good check
    PingFailUrl,  // "PingFailUrl": fetched after a failed check
    Debug,
};

struct SettingEntry {
    Setting setting;
    const char* section;
    const char* key;
    const char* serviceDefault;  // what the service takes for a missing or empty value
    const char* windowDefault;   // what the settings window shows for it
};

// Microsoft 365's SMTP with a client-credentials token.
inline constexpr const char* kDefaultOAuthScope = "https://outlook.office365.com/.default";

// In the order of Setting.
inline constexpr std::array<SettingEntry, 22> SettingsTable = {{
    {Setting::CheckInterval, "General", "QCheck", "10", "10"},
    {Setting::WatchedFolder, "General", "QPath", "", ""},
    {Setting::Notifications, "General", "QNotify", "", ""},
    // The window's "1" checks the password box of a new setup; the stored password itself is
    // decoded as the service reads it (see StoredPasswordIsScrambled).
    {Setting::PasswordScrambled, "General", "PassEncrypt", "0", "1"},
    {Setting::From, "SMTP", "From", "", ""},
    {Setting::To, "SMTP", "To", "", ""},
    {Setting::SmtpServer, "SMTP", "SMTPServer", "", ""},
    {Setting::SmtpPort, "SMTP", "SMTPPort", "25", "25"},
    // The service passes a missing index on as it is; the window selects the first entry.
    {Setting::TlsIndex, "SMTP", "TLSIndex", "", "0"},
    {Setting::Username, "SMTP", "Username", "", ""},
    {Setting::Password, "SMTP", "Password", "", ""},
    {Setting::Subject, "SMTP", "Subject", "", ""},
    {Setting::Message, "SMTP", "Message", "", ""},
    {Setting::Auth, "SMTP", "Auth", "", ""},
    {Setting::OAuthTokenUrl, "SMTP", "OAuthTokenUrl", "", ""},
    {Setting::OAuthClientId, "SMTP", "OAuthClientId", "", ""},
    {Setting::OAuthScope, "SMTP", "OAuthScope", kDefaultOAuthScope, kDefaultOAuthScope},
    // Missing in every settings file written before they existed: off, as then.
    {Setting::Heartbeat, "General", "Heartbeat", "", ""},
    {Setting::MailGap, "General", "MailGap", "", ""},
    {Setting::PingUrl, "General", "PingUrl", "", ""},
    {Setting::PingFailUrl, "General", "PingFailUrl", "", ""},
    {Setting::Debug, "Debug", "Debug", "", ""},
}};

constexpr const SettingEntry& SettingOf(Setting setting) {
    return SettingsTable[static_cast<std::size_t>(setting)];
}

// Whose default a read applies. The change check compares the window with what the file holds,
// so it reads without one.
enum class Reader { Service, Window, AsStored };

// GetIni and SetIni on IniFileName: each access re-reads the installation paths and, in debug
// mode, leaves its line in the debug log. A value that GetIni's limit cut is never passed on as
// if it were whole: ReadSetting throws CutSettingError for it (SettingsFile.h).
std::string ReadSetting(Setting setting, Reader reader);
// The value with the cut told rather than thrown, for the callers that deal with it themselves.
platform::ProfileValue ReadSettingValue(Setting setting, Reader reader);
void WriteSetting(Setting setting, const std::string& value);
// As stored, without a line in the debug log and without re-reading the installation paths;
// throws for a cut value as ReadSetting does.
std::string ReadSettingWithoutLogLine(Setting setting);

// Debug mode as the stored "Debug" value says: "Y" in any case switches it on, anything else
// (the empty value too) leaves it off.
bool ReadDebugMode();
