/*
 * Fixes the two mail formatters. A body template takes one text argument, the folder. It may
 * appear through %s with an optional index 0:, left justification, width and precision, and
 * through bare %c for the change list and bare %h for the computer name. Anything else throws
 * FormatError. A subject replaces only bare %h or %H and leaves every other percent as written.
 * Bodies are cut at MaxBodyBytes with a mark, and a precision never splits a character.
 */
#include "mail/MailTemplate.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/printable.h"

namespace {

// Four characters long, which the width cases rely on: "%8s" adds four blanks.
constexpr const char* Folder = "C:\\Q";

struct FormatCase {
    const char* templateText;
    const char* expected;  // nullptr: FormatError
};

// "%0:s" may repeat the one argument, but a second plain "%s" asks for a missing one. Width and
// precision are accepted up to 998, the mail line limit, and 999 or any larger number is refused.
// %c takes no index, width or precision. With no list passed, bare %c renders as empty.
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
    {"%2147483647s", nullptr},
    {"%999999999s", nullptr},
    {"%999s", nullptr},
    {"%.999s", nullptr},
    {"%-999s", nullptr},
    {"%0:999s", nullptr},
    {"[%.998s]", "[C:\\Q]"},
    {"%c", ""},  // no changes passed: the list is empty
    {"%5c", nullptr},
    {"%-c", nullptr},
    {"%.1c", nullptr},
    {"%0:c", nullptr},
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

TEST(FormatMailBodyTest, WidthUpToTheMailLineLimitPads) {
    // A width of 998 with the four-character folder gives 994 blanks.
    EXPECT_EQ(FormatMailBody("%998s", Folder), std::string(998 - 4, ' ') + Folder);
    EXPECT_EQ(FormatMailBody("%-998s|", Folder), Folder + std::string(998 - 4, ' ') + "|");
}

// The third argument fills %c and %C, the fourth fills %h and %H; %% still yields a single percent
// before either.
TEST(FormatMailBodyTest, ChangeListStandsForPercentCAndTheComputerForPercentH) {
    const struct {
        const char* templateText;
        const char* expected;  // nullptr: FormatError
    } cases[] = {
        {"Neu:%c", "Neu:+ a.exe"},
        {"%C|%c", "+ a.exe|+ a.exe"},
        {"%s: %c", "C:\\Q: + a.exe"},
        {"%%c", "%c"},
        {"100%%%c", "100%+ a.exe"},
        {"Ohne Liste %s", "Ohne Liste C:\\Q"},
        {"Auf %h: %c", "Auf srv7.example.org: + a.exe"},
        {"%H|%h", "srv7.example.org|srv7.example.org"},
        {"%%h", "%h"},
        // Bare only, as "%c": with an index, width or precision it stays a format error.
        {"%0:h", nullptr},
        {"%10h", nullptr},
        {"%.3h", nullptr},
    };
    for (const auto& c : cases) {
        if (c.expected != nullptr)
            EXPECT_EQ(FormatMailBody(c.templateText, Folder, "+ a.exe", "srv7.example.org"),
                      c.expected)
                << c.templateText;
        else
            EXPECT_THROW(FormatMailBody(c.templateText, Folder, "+ a.exe", "srv7.example.org"),
                         FormatError)
                << c.templateText;
    }
    // Neither takes an argument: the folder is still there for the "%s" after them.
    EXPECT_EQ(FormatMailBody("%c %h %s", Folder, "x", "h"), "x h C:\\Q");
}

// Unlike the body, the subject never throws: an unknown or decorated placeholder, or a lone "%",
// stays as typed.
TEST(FormatMailSubjectTest, ComputerNameForBarePercentHAndEveryOtherPercentAsWritten) {
    const struct {
        const char* subject;
        const char* expected;
    } cases[] = {
        {"Quarantäne auf %h", "Quarantäne auf SRV-07"},
        {"%H: Änderung", "SRV-07: Änderung"},
        {"%h und %h", "SRV-07 und SRV-07"},
        {"100% voll", "100% voll"},
        {"%s %d %c %5h %", "%s %d %c %5h %"},
        {"%%h ist %h", "%h ist SRV-07"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMailSubject(c.subject, "SRV-07"), c.expected) << c.subject;
}

TEST(FormatMailBodyTest, BodyIsCutAtItsBoundWithAMarkWhateverTheTemplateRepeats) {
    // Appended after the cut text, beginning with its own line break.
    const std::string mark = "\r\n[... gekürzt: die Nachricht ist auf 1 MiB begrenzt]";
    // A list repeated far beyond the bound. After the "A" every character takes two bytes, so
    // the bound falls inside one: it is left out whole.
    std::string list;
    for (int i = 0; i < 3000; ++i)
        list += "\xC3\xA4";
    std::string repeated;
    for (int i = 0; i < 1000; ++i)
        repeated += "%c";
    // 1000 copies of a 6000-byte list go far past the bound. Because the bound falls inside a
    // two-byte character, the kept text ends one byte short of it.
    const std::string body = FormatMailBody("A" + repeated, Folder, list);
    ASSERT_GE(body.size(), mark.size());
    EXPECT_EQ(body.substr(body.size() - mark.size()), mark);
    const std::string text = body.substr(0, body.size() - mark.size());
    EXPECT_EQ(text.size(), MaxBodyBytes - 1);
    // PrintableText would change a half character, so equality shows the cut kept characters
    // whole.
    EXPECT_EQ(platform::PrintableText(text), text) << "a character was split at the cut";
    // Up to the bound nothing is cut, and a format error past the bound is still one.
    const std::string fits(MaxBodyBytes - 1, 'y');
    // 1 byte short of the bound plus one "%" is exactly MaxBodyBytes bytes, which is still kept
    // whole and without the mark.
    EXPECT_EQ(FormatMailBody(fits + "%%", Folder), fits + "%");
    // The template is still parsed to its end after the output reaches the bound, so the trailing
    // "%d" throws.
    EXPECT_THROW(FormatMailBody("A" + repeated + "%d", Folder, list), FormatError);
}

TEST(FormatMailBodyTest, PrecisionNeverSplitsACharacter) {
    // U+1F4C1 takes two UTF-16 units; a precision of 2 ends before it rather than inside it.
    EXPECT_EQ(FormatMailBody("%.2s", "Q\xF0\x9F\x93\x81"), "Q");
    EXPECT_EQ(FormatMailBody("%.3s", "Q\xF0\x9F\x93\x81"), "Q\xF0\x9F\x93\x81");
}

}  // namespace
