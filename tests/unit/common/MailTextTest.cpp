#include "MailText.h"

#include <gtest/gtest.h>

#include "InstallFixture.h"

namespace {

constexpr const char* Folder = "C:\\Q";

struct FormatCase {
    const char* templateText;
    const char* expected;  // nullptr: FormatError
};

const FormatCase FormatCases[] = {
    {"Änderung in %s", "Änderung in C:\\Q"},
    {"Ohne Platzhalter", "Ohne Platzhalter"},
    {"", ""},
    {"%s", "C:\\Q"},
    {"%S", "C:\\Q"},
    {"%0:s und %0:s", "C:\\Q und C:\\Q"},
    {"%s und %0:s", "C:\\Q und C:\\Q"},
    {"100%% sicher: %s", "100% sicher: C:\\Q"},
    {"%%s", "%s"},
    {"[%8s]", "[    C:\\Q]"},
    {"[%-8s]", "[C:\\Q    ]"},
    {"[%2s]", "[C:\\Q]"},
    {"[%.2s]", "[C:]"},
    {"[%6.2s]", "[    C:]"},
    {"[%0:-6s]", "[C:\\Q  ]"},
    {"[%.s]", "[]"},
    {"%s %s", nullptr},
    {"%0:s %s", nullptr},
    {"%1:s", nullptr},
    {"%d", nullptr},
    {"%u %e %f %g %n %m %p %x", nullptr},
    {"%x", nullptr},
    {"%*s", nullptr},
    {"%.*s", nullptr},
    {"%*:s", nullptr},
    {"%q", nullptr},
    {"50%", nullptr},
    {"%-", nullptr},
    {"%0:", nullptr},
    {"%99999999999s", nullptr},
};

TEST(FormatMailBodyTest, FollowsFormatRulesForOneTextArgument) {
    for (const FormatCase& c : FormatCases) {
        if (c.expected) {
            EXPECT_EQ(FormatMailBody(c.templateText, Folder), c.expected) << c.templateText;
        } else {
            EXPECT_THROW(FormatMailBody(c.templateText, Folder), FormatError) << c.templateText;
        }
    }
}

TEST(FormatMailBodyTest, ErrorsNameTheTemplate) {
    const struct {
        const char* templateText;
        const char* message;
    } cases[] = {{"Pfad %d", "Format 'Pfad %d' ungültig oder nicht kompatibel mit Argument"},
                 {"%s %s", "Kein Argument für Format '%s %s'"}};
    for (const auto& c : cases) {
        try {
            FormatMailBody(c.templateText, Folder);
            ADD_FAILURE() << "no error for " << c.templateText;
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(FormatMailBodyTest, PrecisionNeverSplitsACharacter) {
    // U+1F4C1 takes two UTF-16 units; a precision of 2 ends before it rather than inside it.
    EXPECT_EQ(FormatMailBody("%.2s", "Q\xF0\x9F\x93\x81"), "Q");
    EXPECT_EQ(FormatMailBody("%.3s", "Q\xF0\x9F\x93\x81"), "Q\xF0\x9F\x93\x81");
}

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
