// The DACL of a file in SDDL form ("D:P(A;;FA;;;SY)..."), as icacls would list it; "?" when it
// cannot be read. Shared by the ACL test and the dacl tool of the setup test.
#pragma once

#include <windows.h>
// windows.h first: aclapi.h and sddl.h need its types.
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>

#include "platform/text.h"
#include "platform/win32_handles.h"

namespace dacl_text {

inline std::wstring Wide(const std::string& text) {
    const std::u16string utf16 = platform::Utf8ToUtf16(text);
    return std::wstring(utf16.begin(), utf16.end());
}

using platform::win32::LocalFreer;

inline std::string DaclOf(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return "?";
    }
    const std::unique_ptr<void, LocalFreer> ownedDescriptor(descriptor);
    wchar_t* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return "?";
    }
    const std::unique_ptr<void, LocalFreer> ownedText(text);
    const std::wstring wide(text);
    return platform::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace dacl_text
