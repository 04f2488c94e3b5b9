#include "Settings.h"

#include <filesystem>
#include <iterator>

#include "InstallFixture.h"

namespace {

// Where the documentation keeps each value, with a sample that no other value has.
const struct {
    Setting setting;
    const char* section;
    const char* key;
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
    {Setting::Heartbeat, "General", "Heartbeat", "7d"},
    {Setting::MailGap, "General", "MailGap", "1min"},
    {Setting::PingUrl, "General", "PingUrl", "https://ping.example.org/gut"},
    {Setting::PingFailUrl, "General", "PingFailUrl", "https://ping.example.org/fail"},
    {Setting::Debug, "Debug", "Debug", "Y"},
};

constexpr Reader AllReaders[] = {Reader::Service, Reader::Window, Reader::AsStored};

using SettingsTest = InstallFixture;

TEST_F(SettingsTest, EverySettingIsWrittenAndReadUnderItsDocumentedKey) {
    ASSERT_EQ(std::size(Documented), SettingsTable.size()) << "a setting without documentation";
    Install();
    for (const auto& d : Documented)
        WriteSetting(d.setting, d.sample);
    for (const auto& d : Documented) {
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
    };
    Install();
    // Present but empty counts as missing: both kinds are in the file.
    folder_.Write("install/ServiceQuarvis.ini",
                  "[General]\r\nQCheck=\r\nPassEncrypt=\r\n[SMTP]\r\nSMTPPort=\r\nTo=\r\n");
    for (const auto& d : Documented) {
        std::string service, window;
        for (const auto& known : defaults) {
            if (known.setting == d.setting) {
                service = known.service;
                window = known.window;
            }
        }
        EXPECT_EQ(ReadSetting(d.setting, Reader::Service), service) << d.key;
        EXPECT_EQ(ReadSetting(d.setting, Reader::Window), window) << d.key;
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
        SetIni(IniFileName, "Debug", "Debug", c.stored);
        EXPECT_EQ(ReadDebugMode(), c.on) << '"' << c.stored << '"';
    }
}

TEST_F(SettingsTest, ReadWithoutLogLineLeavesNoDebugLine) {
    Install();
    WriteSetting(Setting::WatchedFolder, "/srv/quarantaene");
    DebugEnabled = true;
    EXPECT_EQ(ReadSettingWithoutLogLine(Setting::WatchedFolder), "/srv/quarantaene");
    EXPECT_FALSE(std::filesystem::exists(LogFileName));
    // The same read through ReadSetting does leave one: the check above can fail.
    ReadSetting(Setting::WatchedFolder, Reader::Service);
    EXPECT_TRUE(std::filesystem::exists(LogFileName));
}

}  // namespace
