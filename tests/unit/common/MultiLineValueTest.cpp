/*
 * Checks that line breaks in a setting value are stored as %n markers and come back as CRLF, with
 * %% pairs and other % sequences left alone. Also checks that a message written to the settings
 * file and read back formats line by line.
 */
#include "MultiLineValue.h"

#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "mail/MailTemplate.h"

namespace {

TEST(MultiLineValueTest, LineBreaksBecomeMarkersAndBack) {
    const struct {
        const char* text;
        const char* stored;
        const char* decoded;
    } cases[] = {
        {"Zeile 1\r\nZeile 2", "Zeile 1%nZeile 2", "Zeile 1\r\nZeile 2"},
        {"a\nb\rc", "a%nb%nc", "a\r\nb\r\nc"},
        {"a\r\n\r\nb\r\n", "a%n%nb%n", "a\r\n\r\nb\r\n"},
        {"Änderung in %s", "Änderung in %s", "Änderung in %s"},
        {"100%%n", "100%%n", "100%%n"},
        {"50%%\r\nx", "50%%%nx", "50%%\r\nx"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeMultiLineValue(c.text), c.stored) << c.text;
        EXPECT_EQ(DecodeMultiLineValue(c.stored), c.decoded) << c.stored;
    }
    // A % at the very end has nothing after it and is returned unchanged.
    EXPECT_EQ(DecodeMultiLineValue("alt%"), "alt%");
}

using MultiLineSettingTest = InstallFixture;

TEST_F(MultiLineSettingTest, MessageSurvivesTheSettingsFileAndFormatsPerLine) {
    Install();
    const std::string message = "Hallo,\r\n\r\nÄnderung in %s.\r\n100%% erledigt";
    SetIni(IniFileName, "SMTP", "Message", EncodeMultiLineValue(message));
    const std::string stored = GetIni(IniFileName, "SMTP", "Message", "");
    EXPECT_EQ(DecodeMultiLineValue(stored), message);
    EXPECT_EQ(FormatMailBody(DecodeMultiLineValue(stored), "/srv/q"),
              "Hallo,\r\n\r\nÄnderung in /srv/q.\r\n100% erledigt");
}

}  // namespace
