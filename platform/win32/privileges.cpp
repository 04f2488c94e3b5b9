// Windows services get their account from the service control manager; there is no root to give
// up.
#include "platform/privileges.h"

namespace platform {

bool DropRootTo(const std::string& /*account*/) {
    return false;
}

}  // namespace platform
