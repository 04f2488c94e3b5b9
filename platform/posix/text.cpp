// UTF-8 is both the core's encoding and the "ANSI" code page here, so the conversions mostly
// validate: any byte sequence that is not UTF-8 (a file copied from a Windows machine in
// code page 1252, a truncated write) becomes U+FFFD instead of travelling on as garbage.
#include "platform/text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>

#include "posix_support.h"

namespace platform {
namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// Decodes one code point at text[pos]; advances pos past it, or past the longest prefix of a
// valid sequence (at least one byte) when the bytes there are not UTF-8.
char32_t DecodeUtf8At(const std::string& text, std::size_t& pos) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t codePoint = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        ++pos;
        return ReplacementCharacter;
    }
    std::size_t next = pos + 1;
    for (int i = 1; i < length; ++i, ++next) {
        if (next >= text.size()) {
            pos = next;
            return ReplacementCharacter;
        }
        const unsigned char byte = byteAt(next);
        const unsigned char min = i == 1 ? low : 0x80, max = i == 1 ? high : 0xBF;
        if (byte < min || byte > max) {
            pos = next;
            return ReplacementCharacter;
        }
        codePoint = (codePoint << 6) | (byte & 0x3Fu);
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

std::string ValidUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();)
        AppendUtf8(out, DecodeUtf8At(bytes, pos));
    return out;
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t codePoint = DecodeUtf8At(text, pos);
        if (codePoint < 0x10000) {
            out += static_cast<char16_t>(codePoint);
        } else {
            out += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool isHigh = unit >= 0xD800 && unit <= 0xDBFF;
        const bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
        if (isHigh && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (isHigh || isLow) {
            AppendUtf8(out, ReplacementCharacter);  // a lone half of a pair
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string Utf8ToAnsi(const std::string& text) {
    return ValidUtf8(text);
}

std::string AnsiToUtf8(const std::string& bytes) {
    return ValidUtf8(bytes);
}

std::string ToUpper(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(ValidUtf8(text))
        .toUpper(icu::Locale::getDefault())
        .toUTF8String(out);
    return out;
}

namespace posix {

std::string FoldCase(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(ValidUtf8(text)).foldCase().toUTF8String(out);
    return out;
}

}  // namespace posix
}  // namespace platform
