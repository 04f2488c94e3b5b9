/*
 * Tests the mail text helpers. FormatMailBody fills a template with the folder as its one text
 * argument, the change list for %c and a host name for %h. It throws FormatError for any specifier
 * it cannot match, and cuts the body at MaxBodyBytes, adding BodyCutMark. RenderChangeList builds
 * that change list from added and removed paths, using PrintableName to escape the names.
 * FormatTestMailBody puts in a sample list, and the multi-line encoders carry line breaks through
 * the settings file.
 */
#include "MailText.h"

#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "platform/files.h"

namespace {

// Four bytes long, so each width case below pads it with width minus four spaces: %8s adds four.
constexpr const char* Folder = "C:\\Q";

struct FormatCase {
    const char* templateText;
    const char* expected;  // nullptr: FormatError
};

// Width and precision stop at 998: %.998s passes, while 999 in any position throws. A bare %c with
// no changes given becomes empty, but any index, flag, width or precision on it throws. A plain %s
// that would need a second argument throws, as in "%0:s %s", while %0:s may repeat the first.
// Other letters, star widths, index 1 and a lone % at the end also throw.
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

// Each row must either match exactly or throw, and the template is streamed into the failure so
// the failing row is named.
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
    // One message covers a specifier that does not fit the argument, the other a specifier with no
    // argument left, and both quote the template as given.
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

// The widest allowed field: 998 - 4 = 994 spaces plus the four-byte folder make a 998-byte line,
// on either side with the minus flag.
TEST(FormatMailBodyTest, WidthUpToTheMailLineLimitPads) {
    EXPECT_EQ(FormatMailBody("%998s", Folder), std::string(998 - 4, ' ') + Folder);
    EXPECT_EQ(FormatMailBody("%-998s|", Folder), Folder + std::string(998 - 4, ' ') + "|");
}

// %c takes the third argument and %h the fourth, in either letter case.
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

// 1000 copies of %c, each expanding to 3000 two-byte characters, ask for about six million bytes,
// far past the bound.
TEST(FormatMailBodyTest, BodyIsCutAtItsBoundWithAMarkWhateverTheTemplateRepeats) {
    const std::string mark = BodyCutMark;
    // A list repeated far beyond the bound. After the "A" every character takes two bytes, so
    // the bound falls inside one: it is left out whole.
    std::string list;
    for (int i = 0; i < 3000; ++i)
        list += "\xC3\xA4";
    std::string repeated;
    for (int i = 0; i < 1000; ++i)
        repeated += "%c";
    const std::string body = FormatMailBody("A" + repeated, Folder, list);
    ASSERT_GE(body.size(), mark.size());
    EXPECT_EQ(body.substr(body.size() - mark.size()), mark);
    const std::string text = body.substr(0, body.size() - mark.size());
    // The kept text is MaxBodyBytes - 1 bytes: "A" plus whole two-byte characters, followed only
    // by the mark.
    EXPECT_EQ(text.size(), MaxBodyBytes - 1);
    // PrintableName escapes any broken UTF-8 sequence, so getting the input back unchanged shows
    // the cut fell between characters.
    EXPECT_EQ(PrintableName(text), text) << "a character was split at the cut";
    // Up to the bound nothing is cut, and a format error past the bound is still one.
    const std::string fits(MaxBodyBytes - 1, 'y');
    // The output here is exactly MaxBodyBytes bytes (MaxBodyBytes - 1 letters plus the % from %%)
    // and still carries no mark.
    EXPECT_EQ(FormatMailBody(fits + "%%", Folder), fits + "%");
    // The %d lies past the cut yet still throws, so the whole template is checked, not only the
    // part that is kept.
    EXPECT_THROW(FormatMailBody("A" + repeated + "%d", Folder, list), FormatError);
}

TEST(FormatMailBodyTest, PrecisionNeverSplitsACharacter) {
    // U+1F4C1 takes two UTF-16 units; a precision of 2 ends before it rather than inside it.
    EXPECT_EQ(FormatMailBody("%.2s", "Q\xF0\x9F\x93\x81"), "Q");
    EXPECT_EQ(FormatMailBody("%.3s", "Q\xF0\x9F\x93\x81"), "Q\xF0\x9F\x93\x81");
}

// Starts each removed-path line, as "+ " starts each added one.
const std::string Minus = "\xE2\x88\x92 ";

std::string InFolder(const std::string& name) {
    return std::string("/srv/q") + platform::PathSeparator + name;
}

// Paths under the folder are shown relative to it. A path elsewhere, or one under a folder whose
// name merely begins with the same letters, is shown whole. Added lines come before removed ones,
// joined by CRLF, and names differing only in case stay separate.
TEST(RenderChangeListTest, MarksAddedAndRemovedPathsRelativeToTheFolder) {
    const std::string sub = std::string("sub") + platform::PathSeparator + "b.dll";
    const struct {
        const char* name;
        std::vector<std::string> added, removed;
        std::string expected;
    } cases[] = {
        {"Added", {InFolder("a.exe")}, {}, "+ a.exe"},
        {"Removed", {}, {InFolder(sub)}, Minus + sub},
        {"AddedBeforeRemoved",
         {InFolder("Virus.exe")},
         {InFolder("virus.exe")},
         "+ Virus.exe\r\n" + Minus + "virus.exe"},
        {"PathOutsideTheFolderStaysWhole", {}, {"/old/q/x"}, Minus + "/old/q/x"},
        {"PrefixMustEndAtASeparator", {"/srv/qq/x"}, {}, "+ /srv/qq/x"},
        {"NothingChanged", {}, {}, ""},
        {"NamesMadePrintable", {InFolder("zwei\nZeilen")}, {}, "+ zwei\\nZeilen"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenderChangeList(c.added, c.removed, "/srv/q"), c.expected) << c.name;
        // The folder as typed with a separator at its end lists the same paths.
        EXPECT_EQ(
            RenderChangeList(c.added, c.removed, std::string("/srv/q") + platform::PathSeparator),
            c.expected)
            << c.name;
    }
}

// MaxChangeLines is 50, as the last line n49 of the first row shows. Paths past the limit fold
// into one "... und N weitere" line, where N adds the caller's notListed count. For 30 added and
// 40000 removed, 30 + 20 lines are shown and 40000 - 20 = 39980 are counted.
TEST(RenderChangeListTest, CutsOffAfterTheLineLimit) {
    const auto paths = [](std::size_t count, const char* stem) {
        std::vector<std::string> list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(InFolder(stem + std::to_string(i)));
        return list;
    };
    // Splits at CRLF. The piece after the last break is always kept, so text with no break gives
    // one line.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> result;
        std::size_t start = 0, end;
        while ((end = text.find("\r\n", start)) != std::string::npos) {
            result.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        result.push_back(text.substr(start));
        return result;
    };
    const struct {
        std::size_t added, removed, notListed;
        std::size_t lines;
        const char* last;
    } cases[] = {
        {MaxChangeLines, 0, 0, MaxChangeLines, "+ n49"},
        {MaxChangeLines - 1, 1, 0, MaxChangeLines, "\xE2\x88\x92 r0"},
        {MaxChangeLines + 1, 0, 0, MaxChangeLines + 1, "... und 1 weitere"},
        {30, 40000, 0, MaxChangeLines + 1, "... und 39980 weitere"},
        // The caller kept only the shown paths and counted the rest.
        {MaxChangeLines, 0, 7, MaxChangeLines + 1, "... und 7 weitere"},
        {2, 1, 0, 3, "\xE2\x88\x92 r0"},
    };
    for (const auto& c : cases) {
        const auto shown = lines(
            RenderChangeList(paths(c.added, "n"), paths(c.removed, "r"), "/srv/q", c.notListed));
        ASSERT_EQ(shown.size(), c.lines) << c.added << "/" << c.removed;
        EXPECT_EQ(shown.back(), c.last);
        EXPECT_EQ(shown.front(), c.added > 0 ? "+ n0" : Minus + "r0");
    }
}

TEST(PrintableNameTest, EscapesWhatCouldForgeOrHideText) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"virus.exe", "virus.exe"},
        {"Quarantäne €ü 😀", "Quarantäne €ü 😀"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"esc\x1B[2Jbell\x07"
         "del\x7F",
         "esc\\x1B[2Jbell\\x07del\\x7F"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"c1\xC2\x85", "c1\\x85"},
        {"bad\xFF\xC3(", "bad\\xFF\\xC3("},
        {"overlong\xC0\xAF", "overlong\\xC0\\xAF"},
        {"surrogate\xED\xA0\x80", "surrogate\\xED\\xA0\\x80"},
        {"cut\xE2\x82", "cut\\xE2\\x82"},
        {"gnp.\xE2\x80\xAE"
         "exe",
         "gnp.\\u{202E}exe"},
        {"line\xE2\x80\xA8sep", "line\\u{2028}sep"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableName(c.name), c.shown) << c.shown;
}

// Where the template has %c, the sample list goes in under TestMailSampleHeading; it starts with
// an added "+ Beispiel" line and holds at least one removed line.
TEST(FormatTestMailBodyTest, ShowsAMarkedSampleListAndOtherwiseTheTemplate) {
    const std::string body = FormatTestMailBody("Liste:\r\n%c", "/srv/q", "srv7");
    EXPECT_EQ(body.find("Liste:\r\n" + std::string(TestMailSampleHeading) + "\r\n+ Beispiel"), 0u)
        << body;
    EXPECT_NE(body.find("\r\n" + Minus), std::string::npos) << body;
    EXPECT_EQ(FormatTestMailBody("Änderung auf %h in %s", "/srv/q", "srv7"),
              "Änderung auf srv7 in /srv/q");
    EXPECT_THROW(FormatTestMailBody("%d", "/srv/q", "srv7"), FormatError);
    // Without a name given, this computer's.
    EXPECT_NE(FormatTestMailBody("%h", "/srv/q"), "");
}

// Encoding turns CRLF, a lone LF and a lone CR each into %n, and decoding turns %n back into CRLF
// only. A %% pair is read as one unit, so in "100%%n" the n is plain text, while in "50%%%nx" the
// last %n is a break.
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

// Install() comes first, since any settings access throws without it. The decoded template then
// formats across its lines, and %% becomes %.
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
