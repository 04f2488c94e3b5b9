// UTF-8 and UTF-16 without the operating system: the one decoder behind every conversion that
// does not go through Windows' code-page functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// What a malformed sequence costs. Both give one U+FFFD per step; they differ in how far a step
// goes, which decides how many replacements a caller sees for a truncated sequence.
enum class Utf8ErrorRule {
    ReplaceMaximalSubpart,  // the longest prefix of a valid sequence (at least one byte)
    ReplaceEachByte,        // one byte, so "\xE2\x82" is two replacements
};

// Decodes one code point at text[pos] and advances pos past what it consumed. Only well-formed
// UTF-8 decodes: no overlong forms, no surrogates, nothing above U+10FFFF.
char32_t DecodeUtf8At(std::string_view text, std::size_t& pos,
                      Utf8ErrorRule rule = Utf8ErrorRule::ReplaceMaximalSubpart);
void AppendUtf8(std::string& out, char32_t codePoint);

// The text with every malformed sequence replaced by U+FFFD (maximal subparts).
std::string ValidUtf8(std::string_view bytes);

// Malformed UTF-8 and lone surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view units);

enum class ByteOrder { LittleEndian, BigEndian };

// UTF-16 code units from their bytes; a dangling odd last byte forms no unit and is dropped.
std::u16string Utf16Units(std::string_view bytes, ByteOrder order);
std::string Utf16Bytes(std::u16string_view units, ByteOrder order);

// How a text file says what it is, by its first bytes, as Notepad and regedit write them.
enum class MarkedEncoding { None, Utf8, Utf16Le, Utf16Be };
MarkedEncoding EncodingByMark(std::string_view bytes);
std::string_view ByteOrderMark(MarkedEncoding encoding);  // "" for None

// The UTF-8 text of UTF-16 bytes (without their mark) in the given byte order.
std::string Utf16BytesToUtf8(std::string_view bytes, ByteOrder order);
std::string Utf8ToUtf16Bytes(std::string_view text, ByteOrder order);

// The UTF-8 text of a file that starts with a UTF-16 mark of either byte order (the mark left
// out); nullopt for any other file.
std::optional<std::string> Utf16FileText(std::string_view bytes);

}  // namespace base
