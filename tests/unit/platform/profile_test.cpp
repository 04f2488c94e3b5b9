// The observable rules of the profile-string functions, run against both implementations.
#include "platform/profile.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/text.h"

namespace {

// One read case: name becomes the test's name suffix, content is the whole file as written, and
// expected is what the read must return.
struct ReadCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    const char* expected;
};

// Every case reads with the default "<default>" and a 2048-character buffer.
const ReadCase ReadCases[] = {
    {"PlainValue", "[General]\r\nQCheck=10\r\n", "General", "QCheck", "10"},
    {"SectionNameIgnoresCase", "[General]\r\nQCheck=10\r\n", "gEnErAl", "QCheck", "10"},
    {"KeyNameIgnoresCase", "[General]\r\nQCheck=10\r\n", "General", "QCHECK", "10"},
    {"BlanksAroundKeyAndValueAreTrimmed", "[SMTP]\r\n  To  =   a@b.de   \r\n", "SMTP", "To",
     "a@b.de"},
    {"TabsAreTrimmed", "[SMTP]\r\nTo=\ta@b.de\t\r\n", "SMTP", "To", "a@b.de"},
    {"DoubleQuotesAroundValueAreDropped", "[SMTP]\r\nSubject=\"  Alarm  \"\r\n", "SMTP", "Subject",
     "  Alarm  "},
    {"SingleQuotesAroundValueAreDropped", "[SMTP]\r\nSubject='Alarm'\r\n", "SMTP", "Subject",
     "Alarm"},
    {"OnlyOnePairOfQuotesIsDropped", "[SMTP]\r\nSubject=\"\"Alarm\"\"\r\n", "SMTP", "Subject",
     "\"Alarm\""},
    {"UnmatchedQuotesStay", "[SMTP]\r\nSubject=\"Alarm'\r\n", "SMTP", "Subject", "\"Alarm'"},
    {"QuoteOnOneSideStays", "[SMTP]\r\nSubject=\"Alarm\r\n", "SMTP", "Subject", "\"Alarm"},
    {"InnerQuotesStay", "[SMTP]\r\nSubject=a \"b\" c\r\n", "SMTP", "Subject", "a \"b\" c"},
    {"ValueMayHoldEqualsSigns", "[SMTP]\r\nPassword=a=b=c\r\n", "SMTP", "Password", "a=b=c"},
    {"EmptyValueIsNotTheDefault", "[SMTP]\r\nTo=\r\n", "SMTP", "To", ""},
    {"MissingKeyGivesDefault", "[SMTP]\r\nTo=x\r\n", "SMTP", "From", "<default>"},
    {"MissingSectionGivesDefault", "[SMTP]\r\nTo=x\r\n", "General", "To", "<default>"},
    {"KeyOfAnotherSectionIsNotFound", "[General]\r\nTo=x\r\n[SMTP]\r\nFrom=y\r\n", "SMTP", "To",
     "<default>"},
    {"KeyBeforeAnySectionIsNotFound", "To=x\r\n[SMTP]\r\n", "SMTP", "To", "<default>"},
    {"FirstOfTwoEqualKeysWins", "[SMTP]\r\nTo=first\r\nto=second\r\n", "SMTP", "To", "first"},
    {"UnixLineEnds", "[General]\nQPath=/srv/q\n[SMTP]\nTo=x\n", "General", "QPath", "/srv/q"},
    {"LastLineWithoutLineEnd", "[General]\r\nQCheck=30", "General", "QCheck", "30"},
    {"CommentLinesAreNoKeys", "[General]\r\n;QCheck=5\r\nQCheck=10\r\n", "General", "QCheck", "10"},
};

class ProfileReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadTest, ReadsValueAsProfileFunctionsDo) {
    TempFolder folder;
    folder.Write("settings.ini", GetParam().content);
    EXPECT_EQ(platform::ReadProfileString(folder.File("settings.ini"), GetParam().section,
                                          GetParam().key, "<default>", 2048),
              GetParam().expected);
}

// The fourth argument names each instance after its case, so case names must be unique and usable
// in a test name.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileReadTest, testing::ValuesIn(ReadCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A file that does not exist gives the default, as a missing key does.
TEST(ProfileTest, MissingFileGivesDefault) {
    TempFolder folder;
    EXPECT_EQ(platform::ReadProfileString(folder.File("none.ini"), "General", "QCheck", "10", 2048),
              "10");
}

// The buffer size counts a terminating NUL, as the profile functions do: 2048 gives 2047
// characters and 5 gives 4.
TEST(ProfileTest, ValueIsCutToBufferSizeLessOne) {
    TempFolder folder;
    folder.Write("settings.ini", "[SMTP]\r\nMessage=" + std::string(3000, 'x') + "\r\n");
    EXPECT_EQ(platform::ReadProfileString(folder.File("settings.ini"), "SMTP", "Message", "", 2048),
              std::string(2047, 'x'));
    EXPECT_EQ(platform::ReadProfileString(folder.File("settings.ini"), "SMTP", "Message", "", 5),
              "xxxx");
}

TEST(ProfileTest, CutInsideSurrogatePairNeverGivesBrokenText) {
    TempFolder folder;
    // "ab" and U+1F600 (two UTF-16 units): a buffer of 4 holds three units.
    ASSERT_TRUE(platform::WriteProfileString(folder.File("settings.ini"), "SMTP", "Subject",
                                             "ab\xF0\x9F\x98\x80"));
    // Only the size in UTF-16 units is fixed: the half pair may be dropped or replaced, but the
    // two leading characters stay.
    const std::string value =
        platform::ReadProfileString(folder.File("settings.ini"), "SMTP", "Subject", "", 4);
    EXPECT_EQ(value.substr(0, 2), "ab");
    EXPECT_LE(platform::Utf8ToUtf16(value).size(), 3u);
    // Whatever stands in for the half pair, the result is well-formed text.
    EXPECT_EQ(platform::Utf16ToUtf8(platform::Utf8ToUtf16(value)), value);
}

// Neither the file nor either section exists before the first write; each write adds what is
// missing.
TEST(ProfileTest, FirstWriteCreatesFileAndSection) {
    TempFolder folder;
    const std::string file = folder.File("settings.ini");
    ASSERT_TRUE(platform::WriteProfileString(file, "General", "QPath", "C:\\Quarantäne"));
    ASSERT_TRUE(platform::WriteProfileString(file, "SMTP", "To", "admin@example.org"));
    EXPECT_EQ(platform::ReadProfileString(file, "General", "QPath", "", 2048), "C:\\Quarantäne");
    EXPECT_EQ(platform::ReadProfileString(file, "SMTP", "To", "", 2048), "admin@example.org");
}

TEST(ProfileTest, UpdateReplacesValueAndKeepsTheRestOfTheFile) {
    TempFolder folder;
    folder.Write("settings.ini",
                 "; written by hand\r\n[General]\r\nQCheck=10\r\nQPath=/srv/q\r\n\r\n"
                 "[SMTP]\r\nTo=old@example.org\r\nFrom=me@example.org\r\n");
    const std::string file = folder.File("settings.ini");
    // Section and key match without case on writing too, so To is replaced rather than added
    // twice; Debug is a new key in an existing section.
    ASSERT_TRUE(platform::WriteProfileString(file, "smtp", "TO", "new@example.org"));
    ASSERT_TRUE(platform::WriteProfileString(file, "General", "Debug", "Y"));

    EXPECT_EQ(platform::ReadProfileString(file, "SMTP", "To", "", 2048), "new@example.org");
    EXPECT_EQ(platform::ReadProfileString(file, "SMTP", "From", "", 2048), "me@example.org");
    // Every untouched value, in both sections, still reads as before.
    EXPECT_EQ(platform::ReadProfileString(file, "General", "QCheck", "", 2048), "10");
    EXPECT_EQ(platform::ReadProfileString(file, "General", "QPath", "", 2048), "/srv/q");
    EXPECT_EQ(platform::ReadProfileString(file, "General", "Debug", "", 2048), "Y");
    // The raw file must no longer hold the old value, and the comment before the first section
    // stays.
    const std::string content = folder.Read("settings.ini");
    EXPECT_EQ(content.find("old@example.org"), std::string::npos);
    EXPECT_NE(content.find("; written by hand"), std::string::npos);
}

// written goes to WriteProfileString unchanged; readBack is what the read rules make of the line
// that results.
struct RoundTripCase {
    const char* name;
    const char* written;
    const char* readBack;
};

// What a value written as it stands comes back as.
const RoundTripCase RoundTripCases[] = {
    {"PlainText", "Änderung in %s", "Änderung in %s"},
    {"LeadingAndTrailingBlanksAreLost", "  secret  ", "secret"},
    {"EnclosingQuotesAreLost", "\"secret\"", "secret"},
    {"EnclosingSingleQuotesAreLost", "'secret'", "secret"},
    {"OneQuoteAtTheEndStays", "secret\"", "secret\""},
    {"OnlyTheFirstLineOfAValueComesBack", "line one\r\nline two", "line one"},
    {"EqualsSignsStay", "a=b", "a=b"},
};

class ProfileRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ProfileRoundTripTest, WrittenValueReadsBack) {
    TempFolder folder;
    const std::string file = folder.File("settings.ini");
    ASSERT_TRUE(platform::WriteProfileString(file, "SMTP", "Value", GetParam().written));
    // A second key after the value shows that a value with a line break neither takes in nor hides
    // the next key.
    ASSERT_TRUE(platform::WriteProfileString(file, "SMTP", "Next", "after"));
    EXPECT_EQ(platform::ReadProfileString(file, "SMTP", "Value", "<default>", 2048),
              GetParam().readBack);
    EXPECT_EQ(platform::ReadProfileString(file, "SMTP", "Next", "<default>", 2048), "after");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileRoundTripTest, testing::ValuesIn(RoundTripCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Settings files saved as "Unicode" by an editor: UTF-16 with a byte-order mark, in either byte
// order. They read as text and keep their encoding and mark when a value is written.
struct EncodingCase {
    const char* name;
    const char* byteOrderMark;
    // Byte order of every unit after the mark; it must match byteOrderMark.
    bool bigEndian;
};

const EncodingCase EncodingCases[] = {
    {"Utf16LittleEndian", "\xFF\xFE", false},
    {"Utf16BigEndian", "\xFE\xFF", true},
};

// Turns UTF-8 text into UTF-16 bytes without a mark: each unit gives two bytes, high first when
// bigEndian, so unit 0x1234 gives 12 34 or 34 12.
std::string Utf16Bytes(const std::string& text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : platform::Utf8ToUtf16(text)) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string Utf16Text(const std::string& bytes, bool bigEndian) {
    std::u16string units;
    // An odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // Two bytes make one unit: big-endian puts the first byte high, little-endian the second.
        units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return platform::Utf16ToUtf8(units);
}

class ProfileEncodingTest : public testing::TestWithParam<EncodingCase> {
  protected:
    void WriteFile(const std::string& text) {
        // The mark comes first, then the text's bytes in the case's byte order.
        folder_.Write("settings.ini",
                      GetParam().byteOrderMark + Utf16Bytes(text, GetParam().bigEndian));
    }
    std::string Read(const char* section, const char* key) {
        return platform::ReadProfileString(folder_.File("settings.ini"), section, key, "<default>",
                                           2048);
    }
    TempFolder folder_;
};

TEST_P(ProfileEncodingTest, ReadsUtf16FileWithByteOrderMark) {
    // Section lookup ignores case, blanks around = and the quotes are dropped, and a character
    // stored as a surrogate pair reads back whole.
    WriteFile("[General]\r\nQPath=C:\\Quarantäne\r\n[SMTP]\r\nSubject = \"Ärger 😀\"\r\n");
    EXPECT_EQ(Read("general", "QPath"), "C:\\Quarantäne");
    EXPECT_EQ(Read("SMTP", "Subject"), "Ärger 😀");
    // A key absent from an existing section gives the default.
    EXPECT_EQ(Read("SMTP", "To"), "<default>");
}

TEST_P(ProfileEncodingTest, WriteKeepsEncodingAndByteOrderMark) {
    WriteFile("[General]\r\nQPath=C:\\Quarantäne\r\n[SMTP]\r\nTo=alt@example.org\r\n");
    const std::string file = folder_.File("settings.ini");
    // One value is replaced and one added in the UTF-16 file.
    ASSERT_TRUE(platform::WriteProfileString(file, "SMTP", "To", "neu@example.org"));
    ASSERT_TRUE(platform::WriteProfileString(file, "SMTP", "Subject", "Änderung"));
    EXPECT_EQ(Read("SMTP", "To"), "neu@example.org");
    EXPECT_EQ(Read("SMTP", "Subject"), "Änderung");
    EXPECT_EQ(Read("General", "QPath"), "C:\\Quarantäne");

    const std::string bytes = folder_.Read("settings.ini");
    // The mark must still be the first two bytes; the rest is decoded in the same byte order to
    // look for the lines.
    ASSERT_EQ(bytes.substr(0, 2), GetParam().byteOrderMark);
    const std::string text = Utf16Text(bytes.substr(2), GetParam().bigEndian);
    EXPECT_NE(text.find("To=neu@example.org"), std::string::npos) << text;
    // Added lines have no blanks around the equals sign.
    EXPECT_NE(text.find("Subject=Änderung"), std::string::npos) << text;
    EXPECT_NE(text.find("QPath=C:\\Quarantäne"), std::string::npos) << text;
    EXPECT_EQ(text.find("alt@example.org"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileEncodingTest, testing::ValuesIn(EncodingCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// UTF-8 as Notepad saves it by default: no byte-order mark. The Windows profile functions would
// read it in the ANSI code page ("Ã„nderung") and write ANSI into it; it reads as UTF-8 and a
// write keeps it UTF-8, with or without its mark.
struct Utf8Case {
    const char* name;
    // Bytes put before the file's text; empty means no mark.
    const char* byteOrderMark;
};

const Utf8Case Utf8Cases[] = {
    {"WithoutByteOrderMark", ""},
    {"WithByteOrderMark", "\xEF\xBB\xBF"},
};

class ProfileUtf8Test : public testing::TestWithParam<Utf8Case> {
  protected:
    void SetUp() override {
        folder_.Write("settings.ini", std::string(GetParam().byteOrderMark) +
                                          "[General]\r\nQPath=C:\\Quarantäne\r\n[SMTP]\r\n"
                                          "Subject=Änderung auf %h\r\nTo=alt@example.org\r\n");
    }
    std::string Read(const char* section, const char* key) {
        return platform::ReadProfileString(folder_.File("settings.ini"), section, key, "<default>",
                                           2048);
    }
    TempFolder folder_;
};

TEST_P(ProfileUtf8Test, ReadsUtf8) {
    // Non-ASCII text reads as UTF-8 unchanged, with or without the mark.
    EXPECT_EQ(Read("SMTP", "Subject"), "Änderung auf %h");
    EXPECT_EQ(Read("general", "QPATH"), "C:\\Quarantäne");
    EXPECT_EQ(Read("SMTP", "From"), "<default>");
}

TEST_P(ProfileUtf8Test, WriteKeepsUtf8) {
    const std::string file = folder_.File("settings.ini");
    // A lower-case section name still updates SMTP, and Debug is a section the file did not have.
    ASSERT_TRUE(platform::WriteProfileString(file, "smtp", "To", "neu@example.org"));
    ASSERT_TRUE(platform::WriteProfileString(file, "SMTP", "Message", "Größe: %c"));
    ASSERT_TRUE(platform::WriteProfileString(file, "Debug", "Debug", "Y"));
    EXPECT_EQ(Read("SMTP", "To"), "neu@example.org");
    EXPECT_EQ(Read("SMTP", "Message"), "Größe: %c");
    EXPECT_EQ(Read("SMTP", "Subject"), "Änderung auf %h");
    EXPECT_EQ(Read("Debug", "Debug"), "Y");

    const std::string bytes = folder_.Read("settings.ini");
    const std::string mark = GetParam().byteOrderMark;
    // The mark stays as it was: kept, or not added.
    EXPECT_EQ(bytes.substr(0, mark.size() + 9), mark + "[General]");
    // Added lines end in CRLF like the file's own, and their non-ASCII text is stored as UTF-8.
    EXPECT_NE(bytes.find("Message=Größe: %c\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("QPath=C:\\Quarantäne\r\n"), std::string::npos) << bytes;
    // The replaced address is gone from the raw bytes.
    EXPECT_EQ(bytes.find("alt@example.org"), std::string::npos) << bytes;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileUtf8Test, testing::ValuesIn(Utf8Cases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A missing folder makes the write return false.
TEST(ProfileTest, WriteIntoMissingFolderFails) {
    TempFolder folder;
    EXPECT_FALSE(
        platform::WriteProfileString(folder.File("missing/settings.ini"), "SMTP", "To", "x"));
}

}  // namespace
