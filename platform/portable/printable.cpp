#include "platform/printable.h"

namespace platform {

namespace {

// Length of the UTF-8 sequence at text[pos] and its code point; 0 when the bytes there are no
// well-formed sequence (overlong forms, surrogates and values above U+10FFFF included).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t pos, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = lead < 0x80             ? 1
                         : (lead & 0xE0) == 0xC0 ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
    if (length == 0 || pos + length > text.size())
        return 0;
    codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < Smallest[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Characters that change how the text around them is shown: line and paragraph separators and
// the marks that reverse the reading order ("exe.txt" shown for "txt.exe").
bool IsInvisibleLayoutCharacter(char32_t c) {
    return c == 0x2028 || c == 0x2029 || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x061C;
}

std::string Hex(unsigned value, int digits) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += Digits[(value >> shift) & 0xF];
    return text;
}

}  // namespace

std::string PrintableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const std::size_t length = Utf8SequenceAt(text, pos, c);
        if (length == 0) {
            out += "\\x" + Hex(static_cast<unsigned char>(text[pos]), 2);
            ++pos;
            continue;
        }
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            out += "\\x" + Hex(static_cast<unsigned>(c), 2);
        } else if (IsInvisibleLayoutCharacter(c)) {
            out += "\\u{" + Hex(static_cast<unsigned>(c), 4) + "}";
        } else {
            out.append(text, pos, length);
        }
        pos += length;
    }
    return out;
}

}  // namespace platform
