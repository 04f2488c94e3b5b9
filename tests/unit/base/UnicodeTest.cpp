/*
 * Checks UTF-8 decoding under the two error rules, conversion to and from UTF-16 strings and byte
 * strings, and reading UTF-16 file content by its byte order mark. Malformed input is decoded
 * whole and compared with a count of replacement characters, so each case states how many pieces
 * the decoder made of it.
 */
#include "base/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The UTF-8 bytes expected in the output for each malformed piece.
constexpr char Replacement[] = "\xEF\xBF\xBD";

std::string Replacements(int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += Replacement;
    return out;
}

// Decodes the whole text under one rule and writes it back as UTF-8.
std::string Redecode(const std::string& text, base::Utf8ErrorRule rule) {
    std::string out;
    // pos is not advanced here; the loop ends only because DecodeUtf8At moves pos past what it
    // consumed.
    for (std::size_t pos = 0; pos < text.size();)
        base::AppendUtf8(out, base::DecodeUtf8At(text, pos, rule));
    return out;
}

// A truncated start that could still have been valid is one replacement under
// ReplaceMaximalSubpart but one per byte under ReplaceEachByte. The truncated four-byte case has
// three bytes and gives 1 against 3. Bytes that can never begin a valid sequence give one
// replacement per byte under both rules.
TEST(Utf8ErrorRuleTest, RulesDifferOnlyInHowFarAMalformedSequenceReaches) {
    const struct {
        const char* name;
        std::string bytes;
        int maximalSubpart;  // replacements under each rule
        int eachByte;
    } cases[] = {
        {"truncated three-byte sequence", "\xE2\x82", 1, 2},
        {"truncated four-byte sequence", "\xF0\x9F\x98", 1, 3},
        {"sequence cut by an ASCII byte",
         "\xE2\x82"
         "A",
         1, 2},
        {"stray continuation bytes", "\x80\xBF", 2, 2},
        {"overlong form", "\xC0\xAF", 2, 2},
        {"overlong three-byte form", "\xE0\x80\xAF", 3, 3},
        {"surrogate", "\xED\xA0\x80", 3, 3},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4, 4},
        {"lead byte never used", "\xF5\x80", 2, 2},
    };
    for (const auto& c : cases) {
        // Only the case cut by an ASCII byte ends in 'A'. That byte must come through after the
        // replacements, showing the malformed piece does not swallow it.
        const std::string tail = c.bytes.back() == 'A' ? "A" : "";
        EXPECT_EQ(Redecode(c.bytes, base::Utf8ErrorRule::ReplaceMaximalSubpart),
                  Replacements(c.maximalSubpart) + tail)
            << c.name;
        EXPECT_EQ(Redecode(c.bytes, base::Utf8ErrorRule::ReplaceEachByte),
                  Replacements(c.eachByte) + tail)
            << c.name;
    }
}

TEST(Utf8ErrorRuleTest, WellFormedTextDecodesUnchangedUnderBothRules) {
    const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
    EXPECT_EQ(Redecode(text, base::Utf8ErrorRule::ReplaceMaximalSubpart), text);
    EXPECT_EQ(Redecode(text, base::Utf8ErrorRule::ReplaceEachByte), text);
    // ValidUtf8 returns valid text unchanged.
    EXPECT_EQ(base::ValidUtf8(text), text);
}

// A surrogate pair converts both ways as one character. A lone first half in the middle of text,
// or a lone second half alone, becomes one replacement each.
TEST(Utf16Test, SurrogatePairsRoundTripAndLoneHalvesAreReplaced) {
    EXPECT_EQ(base::Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));
    EXPECT_EQ(base::Utf16ToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(base::Utf16ToUtf8(std::u16string(u"a\xD83D"
                                               "b")),
              "a" + Replacements(1) + "b");
    EXPECT_EQ(base::Utf16ToUtf8(std::u16string(1, u'\xDE00')), Replacements(1));
}

// Only a UTF-16 mark is taken. Without one, even UTF-8 carrying its own mark, or empty input,
// gives std::nullopt. With a mark, an odd last byte is dropped and the mark alone gives empty
// text.
TEST(Utf16FileTextTest, ReadsByTheByteOrderMarkOnly) {
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string> text;
    } cases[] = {
        {"little endian",
         std::string("\xFF\xFE"
                     "A\0\xE4\0",
                     6),
         "A\xC3\xA4"},
        {"big endian", std::string("\xFE\xFF\0A\0\xE4", 6), "A\xC3\xA4"},
        {"odd last byte is dropped",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         "A"},
        {"mark alone", "\xFF\xFE", ""},
        {"UTF-8 with mark",
         "\xEF\xBB\xBF"
         "A",
         std::nullopt},
        {"no mark", "A", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base::Utf16FileText(c.bytes), c.text) << c.name;
}

TEST(Utf16BytesTest, WritesEitherByteOrderAndReadsItBack) {
    const std::string text = "\xC3\xA4\xF0\x9F\x98\x80";
    for (const base::ByteOrder order : {base::ByteOrder::LittleEndian, base::ByteOrder::BigEndian})
        EXPECT_EQ(base::Utf16BytesToUtf8(base::Utf8ToUtf16Bytes(text, order), order), text);
    // Big endian puts the high byte first, so one two-byte character becomes a zero byte and then
    // its low byte.
    EXPECT_EQ(base::Utf8ToUtf16Bytes("\xC3\xA4", base::ByteOrder::BigEndian),
              std::string("\0\xE4", 2));
}

}  // namespace
