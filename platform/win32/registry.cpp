// The registry through the wide Reg* functions, always in the 32-bit view: the programs are
// 32-bit and their installer writes there, so a 64-bit build (tests) must look at the same place.
#include "platform/registry.h"

#include <windows.h>

#include <vector>

#include "platform/files.h"
#include "platform/win32_handles.h"
#include "win32_support.h"

namespace platform {
namespace {

// Every open, create and delete below adds this to its access mask or passes it as the view, so
// all of them reach the same keys; a call without it would see the other view on a 64-bit system.
constexpr REGSAM kView = KEY_WOW64_32KEY;

// Any value other than LocalMachine maps to HKEY_CURRENT_USER, and RootName must map the same way
// so that messages name the key actually used.
HKEY RootHandle(RegistryRoot root) {
    return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::string RootName(RegistryRoot root) {
    return root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// Key paths are documented with a leading backslash in places; the Reg* functions take them
// relative to the root.
std::wstring RelativeKeyPath(const std::string& keyPath) {
    // Strips every leading backslash: "\\Software\\X" becomes "Software\\X". An empty path, or one
    // of backslashes only, becomes empty, which names the root itself.
    std::size_t start = 0;
    while (start < keyPath.size() && keyPath[start] == '\\')
        ++start;
    return win32::Wide(keyPath.substr(start));
}

// For messages only. The path is not trimmed, so it appears as the caller passed it.
std::string FullKeyName(RegistryRoot root, const std::string& keyPath) {
    return RootName(root) + "\\" + keyPath;
}

using KeyHandle = win32::UniqueRegistryKey;

// The status becomes the system error code of the facts. The details carry extra text, such as the
// key name on a failed write.
[[noreturn]] void ThrowRegistryError(RegistryAttempt attempt, const std::string& subject,
                                     LSTATUS status, std::vector<std::string> details = {}) {
    throw RegistryError(attempt,
                        SystemFacts(static_cast<int>(status), subject, std::move(details)));
}

// nullptr when the key does not exist; other failures per throwOnOtherErrors.
HKEY OpenKey(RegistryRoot root, const std::string& keyPath, REGSAM access,
             bool throwOnOtherErrors) {
    HKEY key = nullptr;
    const LSTATUS status =
        RegOpenKeyExW(RootHandle(root), RelativeKeyPath(keyPath).c_str(), 0, access | kView, &key);
    if (status == ERROR_SUCCESS)
        return key;
    // Both not-found codes count as absence and give nullptr. With throwOnOtherErrors false, every
    // other failure, access denied included, also gives nullptr.
    if (throwOnOtherErrors && status != ERROR_FILE_NOT_FOUND && status != ERROR_PATH_NOT_FOUND) {
        ThrowRegistryError(RegistryAttempt::OpenKey, FullKeyName(root, keyPath), status);
    }
    return nullptr;
}

}  // namespace

struct RegistryKey::Impl {
    explicit Impl(HKEY opened) : key(opened) {}
    KeyHandle key;
};

struct WritableRegistryKey::Impl {
    // The full key name is kept because write failures name only the value and need the key as
    // their detail.
    Impl(HKEY opened, std::string opendName) : key(opened), name(std::move(opendName)) {}
    KeyHandle key;
    std::string name;
};

// Read-only. Because OpenKey is asked not to throw, a key that cannot be opened for any reason
// looks the same as a missing one.
std::optional<RegistryKey> RegistryKey::Open(RegistryRoot root, const std::string& keyPath) {
    HKEY key = OpenKey(root, keyPath, KEY_READ, false);
    if (key == nullptr)
        return std::nullopt;
    return RegistryKey(std::make_unique<Impl>(key));
}

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

std::optional<std::string> RegistryKey::ReadString(const std::string& valueName) const {
    const std::wstring name = win32::Wide(valueName);
    std::wstring data;
    DWORD type = REG_NONE;
    LSTATUS status = ERROR_MORE_DATA;
    // The value may grow between asking for its size and reading it: ask again until it fits.
    while (status == ERROR_MORE_DATA) {
        DWORD bytes = 0;
        // With a null buffer, the first query only reports the value's size in bytes.
        status = RegQueryValueExW(impl_->key.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
        if (status != ERROR_SUCCESS)
            break;
        // One extra character makes room for a zero when the stored text has none. For example, 10
        // bytes become 6 wide characters.
        data.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        status = RegQueryValueExW(impl_->key.get(), name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(data.data()), &bytes);
        // A value that grew since the size query returns ERROR_MORE_DATA here and sends the loop
        // round again. On success the buffer is cut to the bytes actually returned.
        if (status == ERROR_SUCCESS)
            data.resize(bytes / sizeof(wchar_t));
    }
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (status != ERROR_SUCCESS) {
        ThrowRegistryError(RegistryAttempt::ReadValue, valueName, status);
    }
    // The type is checked only after a successful read, so a value of another type throws rather
    // than reading as absent.
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        throw RegistryTypeError(valueName);
    }
    // Stored texts may or may not carry their terminating zero; the text ends at the first one.
    const std::size_t end = data.find(L'\0');
    if (end != std::wstring::npos)
        data.resize(end);
    return win32::Narrow(data);
}

std::vector<std::string> RegistryKey::SubKeyNames() const {
    std::vector<std::string> names;
    // On input, the length counts the buffer including room for the zero; on success it comes back
    // without it. ERROR_MORE_DATA doubles the buffer and retries the same index, which advances
    // only after a name is taken.
    std::wstring buffer(256, L'\0');
    for (DWORD index = 0;;) {
        DWORD length = static_cast<DWORD>(buffer.size());
        const LSTATUS status = RegEnumKeyExW(impl_->key.get(), index, buffer.data(), &length,
                                             nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            return names;
        if (status == ERROR_MORE_DATA) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != ERROR_SUCCESS) {
            ThrowRegistryError(RegistryAttempt::ListSubKeys, {}, status);
        }
        names.push_back(win32::Narrow(buffer.data(), length));
        ++index;
    }
}

std::optional<WritableRegistryKey> WritableRegistryKey::OpenExisting(RegistryRoot root,
                                                                     const std::string& keyPath) {
    // Unlike RegistryKey::Open, failures other than absence throw here, so nullopt means only that
    // the key is missing.
    HKEY key = OpenKey(root, keyPath, KEY_READ | KEY_WRITE, true);
    if (key == nullptr)
        return std::nullopt;
    return WritableRegistryKey(std::make_unique<Impl>(key, FullKeyName(root, keyPath)));
}

WritableRegistryKey WritableRegistryKey::OpenOrCreate(RegistryRoot root,
                                                      const std::string& keyPath) {
    HKEY key = nullptr;
    // Opens the key if it exists and otherwise creates it along with any missing parents, so
    // callers need not create the path step by step.
    const LSTATUS status = RegCreateKeyExW(RootHandle(root), RelativeKeyPath(keyPath).c_str(), 0,
                                           nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_READ | KEY_WRITE | kView, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        ThrowRegistryError(RegistryAttempt::CreateKey, FullKeyName(root, keyPath), status);
    }
    return WritableRegistryKey(std::make_unique<Impl>(key, FullKeyName(root, keyPath)));
}

WritableRegistryKey::WritableRegistryKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WritableRegistryKey::WritableRegistryKey(WritableRegistryKey&&) noexcept = default;
WritableRegistryKey::~WritableRegistryKey() = default;

namespace {

void SetValue(const WritableRegistryKey::Impl& key, const std::string& valueName, DWORD type,
              const void* data, std::size_t bytes) {
    const LSTATUS status =
        RegSetValueExW(key.key.get(), win32::Wide(valueName).c_str(), 0, type,
                       static_cast<const BYTE*>(data), static_cast<DWORD>(bytes));
    if (status != ERROR_SUCCESS) {
        ThrowRegistryError(RegistryAttempt::WriteValue, valueName, status, {key.name});
    }
}

}  // namespace

void WritableRegistryKey::WriteString(const std::string& valueName, const std::string& value) {
    const std::wstring text = win32::Wide(value);
    // The size includes the terminating zero: "ab" is 3 wide characters, so 6 bytes.
    SetValue(*impl_, valueName, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

void WritableRegistryKey::WriteDword(const std::string& valueName, unsigned long value) {
    // unsigned long and DWORD are both 32 bits on Windows, so the cast keeps every value.
    const DWORD number = static_cast<DWORD>(value);
    SetValue(*impl_, valueName, REG_DWORD, &number, sizeof number);
}

// Ignored here, since no registry root is backed by a file; RegistryRootFile reports none for
// every root.
void SetRegistryRootFiles(const RegistryRootFiles&) {}

std::optional<std::string> RegistryRootFile(RegistryRoot) {
    return std::nullopt;
}

bool RegistryKeyExists(RegistryRoot root, const std::string& keyPath) {
    // Any failure to open, not only absence, answers false.
    KeyHandle key(OpenKey(root, keyPath, KEY_READ, false));
    return key.get() != nullptr;
}

void DeleteRegistryTree(RegistryRoot root, const std::string& keyPath) {
    const std::string fullName = FullKeyName(root, keyPath);
    {
        // RegDeleteTreeW has no view parameter: it inherits the view of the handle it is given.
        KeyHandle key(OpenKey(root, keyPath,
                              DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE,
                              true));
        // A missing key ends the call quietly; other open failures have already thrown.
        if (key.get() == nullptr)
            return;
        // With no subkey name, this removes all subkeys and values but leaves the key itself. The
        // handle is closed at the end of the block before the key is deleted by path.
        const LSTATUS status = RegDeleteTreeW(key.get(), nullptr);
        if (status != ERROR_SUCCESS) {
            ThrowRegistryError(RegistryAttempt::DeleteKey, fullName, status);
        }
    }
    const LSTATUS status =
        RegDeleteKeyExW(RootHandle(root), RelativeKeyPath(keyPath).c_str(), kView, 0);
    // Not found is tolerated, because the key may already be gone by the time this call runs.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        ThrowRegistryError(RegistryAttempt::DeleteKey, fullName, status);
    }
}

}  // namespace platform
