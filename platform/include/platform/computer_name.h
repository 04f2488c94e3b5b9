// The computer's name as an administrator of many servers knows it, for the mail's text.
#pragma once

#include <string>

namespace platform {

// Win32: the DNS host name, fully qualified where the computer has a primary DNS suffix
// (GetComputerNameExW), else the NetBIOS name. POSIX: the fully qualified name where the host
// name resolves to one, else the host name as gethostname gives it. Never empty.
std::string ComputerName();

}  // namespace platform
