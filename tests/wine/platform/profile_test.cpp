// Settings files that the Windows profile functions keep in the ANSI code page: a file without
// a mark that is no UTF-8 stays theirs, and so does one of ASCII alone (no sign of UTF-8), also
// when a value with umlauts is written into it.
#include <windows.h>
// <windows.h> maps WriteProfileString to the win.ini function's name.
#undef WriteProfileString

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/profile.h"

namespace {

struct AnsiCase {
    const char* name;
    const char* content;
    const char* writtenKey;
    const char* writtenValue;  // UTF-8
    const char* storedLine;    // what the file then holds, in code page 1252
    const char* keptLine;      // the line that was there, byte for byte
};

const AnsiCase AnsiCases[] = {
    {"AnsiFileStaysAnsi", "[SMTP]\r\nSubject=\xC4nderung\r\n", "Message", "Größe",
     "Message=Gr\xF6\xDF"
     "e",
     "Subject=\xC4nderung"},
    {"AsciiFileTakesAnsi", "[SMTP]\r\nSubject=Aenderung\r\n", "Message", "Änderung",
     "Message=\xC4nderung", "Subject=Aenderung"},
};

class Win32ProfileAnsiTest : public testing::TestWithParam<AnsiCase> {};

TEST_P(Win32ProfileAnsiTest, WriteKeepsAnsi) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "needs code page 1252 (German settings)";
    TempFolder folder;
    folder.Write("settings.ini", GetParam().content);
    const std::string file = folder.File("settings.ini");
    ASSERT_TRUE(
        platform::WriteProfileString(file, "SMTP", GetParam().writtenKey, GetParam().writtenValue));
    EXPECT_EQ(platform::ReadProfileString(file, "SMTP", GetParam().writtenKey, "", 2048),
              GetParam().writtenValue);
    const std::string bytes = folder.Read("settings.ini");
    EXPECT_NE(bytes.find(GetParam().storedLine), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(GetParam().keptLine), std::string::npos) << bytes;
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32ProfileAnsiTest, testing::ValuesIn(AnsiCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Win32ProfileTest, AnsiValueReadsInTheCodePage) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "needs code page 1252 (German settings)";
    TempFolder folder;
    folder.Write("settings.ini", "[SMTP]\r\nSubject=\xC4nderung\r\n");
    EXPECT_EQ(platform::ReadProfileString(folder.File("settings.ini"), "SMTP", "Subject", "", 2048),
              "Änderung");
}

}  // namespace
