// Windows services get their account from the service control manager; there is no root to give
// up, and no sandbox that turns a folder read-only.
#include "platform/privileges.h"

#include "platform/files.h"

namespace platform {

bool DropRootTo(const std::string& /*account*/) {
    return false;
}

bool IsReadableOutsideOwnGroup(const std::string& path) {
    return IsReadableByOthers(path);
}

bool IsReadOnlyFileSystemError(int /*code*/) {
    return false;
}

}  // namespace platform
