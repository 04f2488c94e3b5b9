#include "platform/computer_name.h"

#include <windows.h>

#include <optional>

#include "win32_support.h"

namespace platform {
namespace {

std::optional<std::string> NameOfFormat(COMPUTER_NAME_FORMAT format) {
    DWORD length = 0;
    GetComputerNameExW(format, nullptr, &length);
    if (length == 0)
        return std::nullopt;
    std::wstring name(length, L'\0');
    if (!GetComputerNameExW(format, name.data(), &length) || length == 0)
        return std::nullopt;
    name.resize(length);
    return win32::Narrow(name);
}

}  // namespace

std::string ComputerName() {
    // Without a primary DNS suffix the fully qualified form is the bare DNS host name.
    if (auto name = NameOfFormat(ComputerNameDnsFullyQualified))
        return *name;
    if (auto name = NameOfFormat(ComputerNameNetBIOS))
        return *name;
    return "localhost";
}

}  // namespace platform
