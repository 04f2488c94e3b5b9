// Text conversions through the code-page functions of Windows.
#include "platform/text.h"

#include <windows.h>

#include <climits>
#include <string>

#include "win32_support.h"

namespace platform {
namespace {

int CheckedLength(std::size_t length) {
    if (length > static_cast<std::size_t>(INT_MAX)) {
        throw ConversionFailure(
            ConversionAttempt::Convert,
            Facts{.subject = {}, .details = {std::to_string(length)}, .code = 0, .systemText = {}});
    }
    return static_cast<int>(length);
}

// Invalid input bytes become U+FFFD (no MB_ERR_INVALID_CHARS): a broken byte in a file name
// or a log text must not make the whole text disappear.
std::wstring MultiByteToWide(UINT codePage, const std::string& bytes) {
    if (bytes.empty())
        return {};
    const int inputLength = CheckedLength(bytes.size());
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), inputLength, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), inputLength, wide.data(), length);
    return wide;
}

std::string WideToMultiByte(UINT codePage, DWORD flags, const wchar_t* text, std::size_t size) {
    if (size == 0)
        return {};
    const int inputLength = CheckedLength(size);
    const int length =
        WideCharToMultiByte(codePage, flags, text, inputLength, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, text, inputLength, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

}  // namespace

namespace win32 {

std::wstring Wide(const std::string& utf8) {
    return MultiByteToWide(CP_UTF8, utf8);
}

std::string Narrow(const wchar_t* text, std::size_t length) {
    return WideToMultiByte(CP_UTF8, 0, text, length);
}

}  // namespace win32

std::u16string Utf8ToUtf16(const std::string& text) {
    const std::wstring wide = win32::Wide(text);
    return std::u16string(wide.begin(), wide.end());
}

std::string Utf16ToUtf8(const std::u16string& text) {
    const std::wstring wide(text.begin(), text.end());
    return win32::Narrow(wide);
}

std::string Utf8ToAnsi(const std::string& text) {
    const std::wstring wide = win32::Wide(text);
    // Without WC_NO_BEST_FIT_CHARS Windows maps a character it cannot hold to a look-alike
    // ("ł" to "l"), which could turn one file name into another; the default character makes
    // the loss visible instead. The flag is refused when the ANSI code page is UTF-8.
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    return WideToMultiByte(CP_ACP, flags, wide.data(), wide.size());
}

std::string AnsiToUtf8(const std::string& bytes) {
    return win32::Narrow(MultiByteToWide(CP_ACP, bytes));
}

std::string ToUpper(const std::string& text) {
    std::wstring wide = win32::Wide(text);
    if (wide.empty())
        return {};
    const int inputLength = static_cast<int>(wide.size());
    const int length =
        LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, wide.data(), inputLength, nullptr, 0);
    std::wstring upper(static_cast<std::size_t>(length), L'\0');
    if (length == 0 || LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, wide.data(), inputLength,
                                    upper.data(), length) == 0) {
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
        return win32::Narrow(wide);
    }
    return win32::Narrow(upper);
}

}  // namespace platform
