// UTF-8 is both the core's encoding and the "ANSI" code page here, so the conversions mostly
// validate: any byte sequence that is not UTF-8 (a file copied from a Windows machine in
// code page 1252, a truncated write) becomes U+FFFD instead of travelling on as garbage.
#include "platform/text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "base/unicode.h"
#include "posix_support.h"

namespace platform {

std::u16string Utf8ToUtf16(const std::string& text) {
    return base::Utf8ToUtf16(text);
}

std::string Utf16ToUtf8(const std::u16string& text) {
    return base::Utf16ToUtf8(text);
}

std::string Utf8ToAnsi(const std::string& text) {
    return base::ValidUtf8(text);
}

std::string AnsiToUtf8(const std::string& bytes) {
    return base::ValidUtf8(bytes);
}

std::string ToUpper(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(base::ValidUtf8(text))
        .toUpper(icu::Locale::getDefault())
        .toUTF8String(out);
    return out;
}

namespace posix {

std::string FoldCase(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(base::ValidUtf8(text)).foldCase().toUTF8String(out);
    return out;
}

}  // namespace posix
}  // namespace platform
