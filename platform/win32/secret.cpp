// Secrets at rest through DPAPI in machine scope: the service runs as LocalSystem and the
// settings window as an administrator, so a per-user key would leave one of them unable to read
// what the other wrote. The protected blob is kept as one line of Base64 text.
#include <windows.h>
// windows.h first: wincrypt.h / dpapi.h need its types.
#include <dpapi.h>
#include <wincrypt.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/secret.h"
#include "platform/win32_handles.h"

namespace platform {
namespace {

// DPAPI hands out its results in LocalAlloc'd memory.
using LocalBytes = win32::LocalMemory<BYTE>;

[[noreturn]] void ThrowLastError(SecretAttempt attempt) {
    const int code = static_cast<int>(GetLastError());
    throw SecretError(attempt, SystemFacts(code));
}

DATA_BLOB BlobOf(const std::string& bytes) {
    // An empty input still needs a valid pointer.
    static BYTE empty = 0;
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = bytes.empty() ? &empty : reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return blob;
}

std::string Base64Of(const BYTE* data, DWORD size) {
    constexpr DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    if (!CryptBinaryToStringA(data, size, flags, nullptr, &length)) {
        ThrowLastError(SecretAttempt::Encode);
    }
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(data, size, flags, text.data(), &length)) {
        ThrowLastError(SecretAttempt::Encode);
    }
    text.resize(length);
    // Some implementations still end the text with a line break; the settings file holds one line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

std::optional<std::string> BytesOfBase64(const std::string& text) {
    DWORD size = 0;
    if (text.empty() ||
        !CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              nullptr, &size, nullptr, nullptr)) {
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              reinterpret_cast<BYTE*>(bytes.data()), &size, nullptr, nullptr)) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace

bool SecretProtectionAvailable() {
    return true;
}

std::string ProtectSecret(const std::string& plainText) {
    DATA_BLOB input = BlobOf(plainText);
    DATA_BLOB output{};
    if (!CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr,
                          CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        ThrowLastError(SecretAttempt::Protect);
    }
    const LocalBytes owned(output.pbData);
    return Base64Of(output.pbData, output.cbData);
}

std::optional<std::string> UnprotectSecret(const std::string& protectedText) {
    const std::optional<std::string> blob = BytesOfBase64(protectedText);
    if (!blob) {
        return std::nullopt;
    }
    DATA_BLOB input = BlobOf(*blob);
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &output)) {
        return std::nullopt;
    }
    const LocalBytes owned(output.pbData);
    std::string plainText(reinterpret_cast<const char*>(output.pbData), output.cbData);
    // The clear text of a password should not linger in freed memory.
    SecureZeroMemory(output.pbData, output.cbData);
    return plainText;
}

}  // namespace platform
