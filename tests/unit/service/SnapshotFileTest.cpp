#include "SnapshotFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

struct DecodeCase {
    const char* name;
    std::string bytes;
    Entries expected;
};

class DecodeSnapshotTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeSnapshotTest, ReadsEntriesOfEveryEncodingAndLineEnd) {
    EXPECT_EQ(DecodeSnapshot(GetParam().bytes), GetParam().expected);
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
        return std::string(testCase.param.name);
    });

TEST(EncodeSnapshotTest, NoFilesGiveAnEmptyFile) {
    EXPECT_EQ(EncodeSnapshot({}), "");
}

TEST(EncodeSnapshotTest, WritesUtf8WithBomAndCrLfAfterEveryEntry) {
    EXPECT_EQ(EncodeSnapshot({"/q/a", "/q/\xC3\xA4"}), "\xEF\xBB\xBF/q/a\r\n/q/\xC3\xA4\r\n");
}

TEST(EncodeSnapshotTest, EveryNameRoundTripsExactly) {
    // Names with line breaks must neither split into two entries nor merge with neighbours, and
    // characters that look like an escape must stay what they are.
    const Entries entries{
        "/q/line\nbreak", "/q/carriage\rreturn", "/q/both\r\n",         "/q/\nleading",
        "/q/100%25",      "/q/back\\slash",      "/q/\xE2\x82\xAC uro", ""};
    EXPECT_EQ(DecodeSnapshot(EncodeSnapshot(entries)), entries);
}

TEST(EncodeSnapshotTest, LineBreakInNameStaysOnOneLine) {
    const std::string bytes = EncodeSnapshot({"/q/a\nb"});
    EXPECT_EQ(bytes.find('\n'), bytes.size() - 1);
}

TEST(SnapshotFileTest, WriteThenReadGivesTheEntriesBack) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("snapshot-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    const Entries entries{"/q/a", "/q/\xC3\xB6"};
    WriteSnapshot(path.string(), entries);
    EXPECT_EQ(ReadSnapshot(path.string()), entries);
    std::filesystem::remove(path);
}

}  // namespace
