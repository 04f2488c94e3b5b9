/*
 * Checks how snapshot bytes become path lists and back. DecodeSnapshot accepts UTF-8 with or
 * without a byte-order mark, UTF-16 in both byte orders and any mix of CR, LF and CRLF.
 * EncodeSnapshot writes UTF-8 with a mark and CRLF after each entry, escaping line breaks inside
 * names so that every name round-trips. WriteSnapshot and ReadSnapshot are checked for write
 * order, for how a write error is worded, and for refusing an oversized file before reading it.
 */
#include "SnapshotFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "InOutError.h"
#include "platform/files.h"
#include "texts/failure_words.h"

namespace {

using Entries = std::vector<std::string>;

platform::PathList ListOf(const Entries& entries) {
    platform::PathList list;
    for (const std::string& entry : entries)
        list.Append(entry);
    return list;
}

// Copies the entries out so that gtest can compare and print them.
Entries EntriesOf(const platform::PathList& list) {
    Entries entries;
    for (std::size_t i = 0; i < list.size(); ++i)
        entries.emplace_back(list[i]);
    return entries;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    Entries expected;
};

class DecodeSnapshotTest : public testing::TestWithParam<DecodeCase> {};

// An empty line counts as an entry and a final line end is optional. In the escaped case, a NUL
// followed by n or r stands for LF or CR, and a NUL before any other character stays as it is.
TEST_P(DecodeSnapshotTest, ReadsEntriesOfEveryEncodingAndLineEnd) {
    EXPECT_EQ(EntriesOf(DecodeSnapshot(GetParam().bytes)), GetParam().expected);
}

// "Grün" in the three byte-order-marked encodings and without a mark (ANSI = UTF-8 here).
INSTANTIATE_TEST_SUITE_P(
    Variants, DecodeSnapshotTest,
    testing::Values(
        DecodeCase{"Empty", "", {}}, DecodeCase{"CrLf", "/q/a\r\n/q/b\r\n", {"/q/a", "/q/b"}},
        DecodeCase{"Lf", "/q/a\n/q/b\n", {"/q/a", "/q/b"}},
        DecodeCase{"Cr", "/q/a\r/q/b\r", {"/q/a", "/q/b"}},
        DecodeCase{
            "MixedAndNoFinalLineEnd", "/q/a\r\n/q/b\n/q/c\r/q/d", {"/q/a", "/q/b", "/q/c", "/q/d"}},
        DecodeCase{"EmptyLineIsAnEntry", "/q/a\r\n\r\n", {"/q/a", ""}},
        DecodeCase{"CrLinesAfterLfLine", "/q/a\n/q/b\r/q/c\r", {"/q/a", "/q/b", "/q/c"}},
        DecodeCase{"EscapedLineBreaks",
                   std::string("\xEF\xBB\xBF/q/a\0nb\0r\r\n/q/\0x\r\n", 21),
                   {"/q/a\nb\r", std::string("/q/\0x", 5)}},
        DecodeCase{"Utf8Bom", "\xEF\xBB\xBF/Gr\xC3\xBCn\r\n", {"/Gr\xC3\xBCn"}},
        DecodeCase{
            "Utf16LeBom", std::string("\xFF\xFE/\0G\0r\0\xFC\0n\0\r\0\n\0", 16), {"/Gr\xC3\xBCn"}},
        DecodeCase{
            "Utf16BeBom", std::string("\xFE\xFF\0/\0G\0r\0\xFC\0n\0\r\0\n", 16), {"/Gr\xC3\xBCn"}},
        DecodeCase{"Utf16LeSurrogatePair",
                   std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
                   {"\xF0\x9F\x98\x80"}},
        DecodeCase{"AnsiWithoutBom", "/Gr\xC3\xBCn\r\n", {"/Gr\xC3\xBCn"}}),
    [](const testing::TestParamInfo<DecodeCase>& testCase) {
        // Each case's name becomes its test name, so it must be a name gtest accepts.
        return std::string(testCase.param.name);
    });

TEST(EncodeSnapshotTest, NoFilesGiveAnEmptyFile) {
    // No entries give no bytes at all, not even the byte-order mark.
    EXPECT_EQ(EncodeSnapshot(platform::PathList{}), "");
}

TEST(EncodeSnapshotTest, WritesUtf8WithBomAndCrLfAfterEveryEntry) {
    EXPECT_EQ(EncodeSnapshot(ListOf({"/q/a", "/q/\xC3\xA4"})),
              "\xEF\xBB\xBF/q/a\r\n/q/\xC3\xA4\r\n");
}

TEST(EncodeSnapshotTest, EveryNameRoundTripsExactly) {
    // Names with line breaks must neither split into two entries nor merge with neighbours, and
    // characters that look like an escape must stay what they are.
    const Entries entries{
        "/q/line\nbreak", "/q/carriage\rreturn", "/q/both\r\n",         "/q/\nleading",
        "/q/100%25",      "/q/back\\slash",      "/q/\xE2\x82\xAC uro", ""};
    // The empty name comes last, so a trailing empty entry must survive the round trip as well.
    EXPECT_EQ(EntriesOf(DecodeSnapshot(EncodeSnapshot(ListOf(entries)))), entries);
}

TEST(EncodeSnapshotTest, LineBreakInNameStaysOnOneLine) {
    const std::string bytes = EncodeSnapshot(ListOf({"/q/a\nb"}));
    // The only LF is the last byte, the one of the final CRLF, because the LF inside the name was
    // escaped.
    EXPECT_EQ(bytes.find('\n'), bytes.size() - 1);
}

TEST(SnapshotFileTest, WriteThenReadGivesTheEntriesBackInTheGivenOrder) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("snapshot-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    const Entries entries{"/q/a", "/q/\xC3\xB6"};
    // The third argument gives the writing order as indexes into the list, so {1, 0} writes the
    // second entry first.
    WriteSnapshot(path.string(), ListOf(entries), {1, 0});
    EXPECT_EQ(EntriesOf(ReadSnapshot(path.string())), (Entries{entries[1], entries[0]}));
    std::filesystem::remove(path);
}

// Worded as the settings file and the debug log word it: the file, then the system's reason.
TEST(SnapshotFileTest, AFileThatCannotBeWrittenIsSaidAsTheOtherFilesSayIt) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "no-such-folder-here" / "snapshot.txt").string();
    try {
        // The folder does not exist, so opening the file fails with ENOENT.
        WriteSnapshot(path, ListOf({"/q/a"}), {0});
        ADD_FAILURE() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.Code(), ENOENT);
        // The path comes first, then the system's text for the error code.
        EXPECT_EQ(std::string(error.what()), "In " + path + " kann nicht geschrieben werden: " +
                                                 platform::SystemErrorText(ENOENT));
    }
}

}  // namespace

// A snapshot of absurd size (a sparse terabyte, a planted file) is refused before its first
// byte is read, with the file's name and the reason, so memory stays bounded.
TEST(SnapshotFileTest, OversizedSnapshotIsAnErrorNamingTheFile) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("snapshot-big-" +
                       std::to_string(testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    // The sizes are one byte over the limit and 2 to the 40th bytes; resize_file makes them
    // without the test writing their bytes.
    for (const std::uintmax_t size :
         {std::uintmax_t{LargestSnapshotBytes} + 1, std::uintmax_t{1} << 40}) {
        SCOPED_TRACE(size);
        { std::ofstream(path) << ""; }
        std::filesystem::resize_file(path, size);
        try {
            ReadSnapshot(path.string());
            ADD_FAILURE() << "no error";
        } catch (const platform::FileTooLargeError& error) {
            const std::string text = SayFailure(error);
            EXPECT_NE(text.find(path.string()), std::string::npos) << text;
            EXPECT_NE(text.find("zu gro\xC3\x9F"), std::string::npos) << text;
            // The size named in the text and the one Size() returns are both the size the file was
            // given.
            EXPECT_NE(text.find(std::to_string(size)), std::string::npos) << text;
            EXPECT_EQ(error.Size(), size);
        }
    }
    std::filesystem::remove(path);
}
