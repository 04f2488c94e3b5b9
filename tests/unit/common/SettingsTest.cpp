/*
 * Checks the settings layer through the install fixture. Each setting must be written and read
 * under its documented section and key. Missing or empty values fall back to a default that
 * depends on the reader. The debug flag accepts only "Y" in either case. One read path skips the
 * debug log line. A value cut by the profile read must raise an error instead of being passed on.
 * Every test calls Install() before it touches IniFileName, and plants values through
 * WriteSetting, SetIni or by writing the ini text itself.
 */
#include "Settings.h"

#include <filesystem>
#include <iterator>

#include "InstallFixture.h"

namespace {

// Where the documentation keeps each value, with a sample that no other value has.
const struct {
    // The setting under test, matched against SettingsTable by the first test and against the
    // defaults table by the second.
    Setting setting;
    // Section and key where the value must appear in the raw ini file.
    const char* section;
    const char* key;
    // Distinct per row, so a value stored or read under another setting's key shows up as a
    // mismatch and cannot pass by coincidence.
    const char* sample;
} Documented[] = {
    {Setting::CheckInterval, "General", "QCheck", "31"},
    {Setting::WatchedFolder, "General", "QPath", "/srv/quarantaene"},
    {Setting::Notifications, "General", "QNotify", "N"},
    {Setting::PasswordScrambled, "General", "PassEncrypt", "-1"},
    {Setting::From, "SMTP", "From", "quarvis@example.org"},
    {Setting::To, "SMTP", "To", "admin@example.org"},
    {Setting::SmtpServer, "SMTP", "SMTPServer", "mail.example.org"},
    {Setting::SmtpPort, "SMTP", "SMTPPort", "587"},
    {Setting::TlsIndex, "SMTP", "TLSIndex", "2"},
    {Setting::Username, "SMTP", "Username", "quarvis"},
    {Setting::Password, "SMTP", "Password", "geheim"},
    {Setting::Subject, "SMTP", "Subject", "Quarant\xC3\xA4ne"},
    {Setting::Message, "SMTP", "Message", "Ordner %s"},
    {Setting::Auth, "SMTP", "Auth", "OAuth2"},
    {Setting::OAuthTokenUrl, "SMTP", "OAuthTokenUrl", "https://login.example/t/oauth2/v2.0/token"},
    {Setting::OAuthClientId, "SMTP", "OAuthClientId", "app-id"},
    {Setting::OAuthScope, "SMTP", "OAuthScope", "https://mail.example/.default"},
    {Setting::Heartbeat, "General", "Heartbeat", "7d"},
    {Setting::MailGap, "General", "MailGap", "1min"},
    {Setting::PingUrl, "General", "PingUrl", "https://ping.example.org/gut"},
    {Setting::PingFailUrl, "General", "PingFailUrl", "https://ping.example.org/fail"},
    {Setting::Debug, "Debug", "Debug", "Y"},
};

// AsStored is the reader that never adds a default: the second test expects "" from it for every
// setting.
constexpr Reader AllReaders[] = {Reader::Service, Reader::Window, Reader::AsStored};

using SettingsTest = InstallFixture;

TEST_F(SettingsTest, EverySettingIsWrittenAndReadUnderItsDocumentedKey) {
    // A setting added to SettingsTable without a row here fails at this point, before anything is
    // written.
    ASSERT_EQ(std::size(Documented), SettingsTable.size()) << "a setting without documentation";
    Install();
    for (const auto& d : Documented)
        WriteSetting(d.setting, d.sample);
    for (const auto& d : Documented) {
        // Reading the raw file and not only the round trip catches a write and a read that share
        // the same wrong key.
        EXPECT_EQ(GetIni(IniFileName, d.section, d.key, ""), d.sample) << d.key;
        // A stored value wins over every reader's default.
        for (Reader reader : AllReaders)
            EXPECT_EQ(ReadSetting(d.setting, reader), d.sample) << d.key;
    }
}

TEST_F(SettingsTest, MissingOrEmptyValueReadsAsTheDefaultOfItsReader) {
    // Only these have a default, and only for the service and the settings window; the change
    // check compares with what is stored.
    const struct {
        Setting setting;
        const char* service;
        const char* window;
    } defaults[] = {
        {Setting::CheckInterval, "10", "10"},
        {Setting::PasswordScrambled, "0", "1"},
        {Setting::SmtpPort, "25", "25"},
        {Setting::TlsIndex, "", "0"},
        {Setting::OAuthScope, "https://outlook.office365.com/.default",
         "https://outlook.office365.com/.default"},
    };
    // The file written next replaces what Install() left in place, so only the keys it names
    // exist.
    Install();
    // Present but empty counts as missing: both kinds are in the file.
    folder_.Write("install/ServiceQuarvis.ini",
                  "[General]\r\nQCheck=\r\nPassEncrypt=\r\n[SMTP]\r\nSMTPPort=\r\nTo=\r\n");
    for (const auto& d : Documented) {
        std::string service, window;
        // A plain search: when no row matches, both strings stay empty, which is the expected
        // result for settings without a default.
        for (const auto& known : defaults) {
            if (known.setting == d.setting) {
                service = known.service;
                window = known.window;
            }
        }
        EXPECT_EQ(ReadSetting(d.setting, Reader::Service), service) << d.key;
        EXPECT_EQ(ReadSetting(d.setting, Reader::Window), window) << d.key;
        // AsStored gives "" here for empty entries and missing ones alike.
        EXPECT_EQ(ReadSetting(d.setting, Reader::AsStored), "") << d.key;
    }
}

TEST_F(SettingsTest, DebugModeIsOnForYInAnyCaseOnly) {
    const struct {
        const char* stored;
        bool on;
    } cases[] = {{"Y", true}, {"y", true}, {"N", false}, {"", false}, {"Yes", false}, {"1", false}};
    Install();
    for (const auto& c : cases) {
        // Each case overwrites the same key, so ReadDebugMode sees only that case's value.
        SetIni(IniFileName, "Debug", "Debug", c.stored);
        EXPECT_EQ(ReadDebugMode(), c.on) << '"' << c.stored << '"';
    }
}

TEST_F(SettingsTest, ReadWithoutLogLineLeavesNoDebugLine) {
    Install();
    WriteSetting(Setting::WatchedFolder, "/srv/quarantaene");
    // Debug logging is forced on so that a read which did log would create LogFileName; without
    // this the missing file would prove nothing.
    DebugEnabled = true;
    EXPECT_EQ(ReadSettingWithoutLogLine(Setting::WatchedFolder), "/srv/quarantaene");
    EXPECT_FALSE(std::filesystem::exists(LogFileName));
    // The same read through ReadSetting does leave one: the check above can fail.
    ReadSetting(Setting::WatchedFolder, Reader::Service);
    EXPECT_TRUE(std::filesystem::exists(LogFileName));
}

TEST_F(SettingsTest, ValueCutByTheLimitIsNeverPassedOnAsWhole) {
    Install();
    // 4000 x's plus "%c" makes 4002 stored characters; the profile read keeps 2047, so the error
    // must quote both numbers.
    const std::string message = std::string(4000, 'x') + "%c";
    folder_.Write("install/ServiceQuarvis.ini",
                  "[General]\r\nQPath=/srv/q\r\n[SMTP]\r\nMessage=" + message + "\r\n");
    // GetIni itself still cuts, as documented.
    EXPECT_EQ(GetIni(IniFileName, "SMTP", "Message", ""), std::string(2047, 'x'));

    // The unary + turns each captureless lambda into a plain function pointer, so both share one
    // element type in the list.
    for (const auto read : {+[] { return ReadSetting(Setting::Message, Reader::Service); },
                            +[] { return ReadSettingWithoutLogLine(Setting::Message); }}) {
        try {
            read();
            // Reached only when the read returned without throwing.
            ADD_FAILURE() << "a cut value was read as if whole";
        } catch (const CutSettingError& error) {
            const std::string text = error.what();
            // The message must name the section and key, the stored length (4002), the limit
            // (2047) and the file.
            EXPECT_NE(text.find("[SMTP] Message"), std::string::npos) << text;
            EXPECT_NE(text.find("4002"), std::string::npos) << text;
            EXPECT_NE(text.find("2047"), std::string::npos) << text;
            EXPECT_NE(text.find(IniFileName), std::string::npos) << text;
        }
    }
    // Unlike ReadSetting, this call reports the cut in its result instead of throwing.
    const platform::ProfileValue value = ReadSettingValue(Setting::Message, Reader::Service);
    EXPECT_TRUE(value.cut);
    EXPECT_EQ(value.text, std::string(2047, 'x'));
    // The stored field holds the full 4002 characters, trailing "%c" included.
    EXPECT_EQ(value.stored, message);
    // A whole value beside it reads as before.
    EXPECT_EQ(ReadSetting(Setting::WatchedFolder, Reader::Service), "/srv/q");
}

}  // namespace
