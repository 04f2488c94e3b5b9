/*
 * Decodes UTF-8 one code point at a time through a lead-byte reading that fixes the sequence
 * length and the allowed range of the first continuation byte, and encodes code points back to
 * UTF-8. The UTF-8 to UTF-16 conversions and the validating copy all decode through DecodeUtf8At,
 * so they replace malformed input with U+FFFD in the same way. The UTF-16 to UTF-8 direction pairs
 * surrogates itself. Byte helpers turn code units into bytes and back in either order, and a
 * file's mark chooses that order.
 */
#include "base/unicode.h"

namespace base {
namespace {

// What one lead byte says: how many bytes its sequence takes, the payload bits it contributes, and
// the range its first continuation byte must fall in.
struct LeadByte {
    int length = 0;  // 0: no lead byte of a well-formed sequence
    char32_t bits = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
};

// Bytes 80 to C1 and F5 to FF give length 0. E0 needs A0 to BF next, so E0 80 80, an overlong
// U+0000, is refused. ED stops at 9F, which excludes D800 to DFFF. F4 stops at 8F, which caps the
// value at U+10FFFF.
LeadByte ReadLead(unsigned char lead) {
    const auto limit = [](bool narrower, int narrow, int wide) {
        return static_cast<unsigned char>(narrower ? narrow : wide);
    };
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, lead & 0x1Fu};
    if (lead >= 0xE0 && lead <= 0xEF)  // E0: no overlong forms; ED: no surrogates
        return {3, lead & 0x0Fu, limit(lead == 0xE0, 0xA0, 0x80), limit(lead == 0xED, 0x9F, 0xBF)};
    if (lead >= 0xF0 && lead <= 0xF4)  // F0: no overlong forms; F4: nothing above U+10FFFF
        return {4, lead & 0x07u, limit(lead == 0xF0, 0x90, 0x80), limit(lead == 0xF4, 0x8F, 0xBF)};
    return {};
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

char32_t DecodeUtf8At(std::string_view text, std::size_t& pos, Utf8ErrorRule rule) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // pos must be below text.size(); every caller here loops only while it is.
    const unsigned char first = byteAt(pos);
    if (first < 0x80) {
        ++pos;
        return first;
    }
    const LeadByte lead = ReadLead(first);
    if (lead.length == 0) {
        ++pos;
        return ReplacementCharacter;
    }
    char32_t codePoint = lead.bits;
    std::size_t next = pos + 1;
    for (int i = 1; i < lead.length; ++i, ++next) {
        const unsigned char min = i == 1 ? lead.low : 0x80, max = i == 1 ? lead.high : 0xBF;
        // Take "\xE2\x82A". At next = 2 the "A" fails, and the maximal-subpart rule sets pos to 2,
        // so one U+FFFD is followed by "A". ReplaceEachByte sets pos to 1 instead, and 0x82 then
        // gives a second U+FFFD.
        if (next >= text.size() || byteAt(next) < min || byteAt(next) > max) {
            pos = rule == Utf8ErrorRule::ReplaceEachByte ? pos + 1 : next;
            return ReplacementCharacter;
        }
        // Each continuation byte adds six bits. For E2 82 AC the value goes 0x2, then (0x2 << 6) |
        // 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        codePoint = (codePoint << 6) | (byteAt(next) & 0x3Fu);
    }
    pos = next;
    return codePoint;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();)
        AppendUtf8(out, DecodeUtf8At(bytes, pos));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t codePoint = DecodeUtf8At(text, pos);
        if (codePoint < 0x10000) {
            out += static_cast<char16_t>(codePoint);
        } else {
            // U+1F600 minus 0x10000 is 0xF600. The high unit is 0xD800 + (0xF600 >> 10) = 0xD83D
            // and the low unit is 0xDC00 + 0x200 = 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            // The reverse of that pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, ReplacementCharacter);  // a lone half of a pair
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string Utf16Units(std::string_view bytes, ByteOrder order) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // The test i + 1 < size stops before an odd last byte, so three bytes make one unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // Little-endian bytes 41 00 and big-endian bytes 00 41 both give the unit 0x0041.
        units += static_cast<char16_t>(order == ByteOrder::BigEndian ? (first << 8) | second
                                                                     : (second << 8) | first);
    }
    return units;
}

std::string Utf16Bytes(std::u16string_view units, ByteOrder order) {
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += order == ByteOrder::BigEndian ? high : low;
        bytes += order == ByteOrder::BigEndian ? low : high;
    }
    return bytes;
}

MarkedEncoding EncodingByMark(std::string_view bytes) {
    for (const MarkedEncoding encoding :
         {MarkedEncoding::Utf8, MarkedEncoding::Utf16Le, MarkedEncoding::Utf16Be}) {
        if (bytes.starts_with(ByteOrderMark(encoding)))
            return encoding;
    }
    return MarkedEncoding::None;
}

std::string_view ByteOrderMark(MarkedEncoding encoding) {
    switch (encoding) {
        case MarkedEncoding::Utf8:
            return "\xEF\xBB\xBF";
        case MarkedEncoding::Utf16Le:
            return "\xFF\xFE";
        case MarkedEncoding::Utf16Be:
            return "\xFE\xFF";
        case MarkedEncoding::None:
            break;
    }
    return {};
}

std::string Utf16BytesToUtf8(std::string_view bytes, ByteOrder order) {
    return Utf16ToUtf8(Utf16Units(bytes, order));
}

std::string Utf8ToUtf16Bytes(std::string_view text, ByteOrder order) {
    return Utf16Bytes(Utf8ToUtf16(text), order);
}

std::optional<std::string> Utf16FileText(std::string_view bytes) {
    const MarkedEncoding encoding = EncodingByMark(bytes);
    if (encoding != MarkedEncoding::Utf16Le && encoding != MarkedEncoding::Utf16Be)
        return std::nullopt;
    // The mark is stripped before decoding, and the mark itself picks the order: FF FE means
    // little-endian.
    return Utf16BytesToUtf8(
        bytes.substr(ByteOrderMark(encoding).size()),
        encoding == MarkedEncoding::Utf16Be ? ByteOrder::BigEndian : ByteOrder::LittleEndian);
}

}  // namespace base
