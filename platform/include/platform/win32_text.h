// UTF-8 <-> UTF-16 at Win32 calls, for the Windows side of the platform layer and the two Win32
// window files (only there is wchar_t UTF-16). Invalid input becomes U+FFFD, as the code-page
// functions of Windows give it.
#pragma once

#include <cstddef>
#include <string>

namespace platform::win32 {

std::wstring Wide(const std::string& utf8);
std::string Narrow(const wchar_t* text, std::size_t length);
inline std::string Narrow(const std::wstring& text) {
    return Narrow(text.data(), text.size());
}

}  // namespace platform::win32
