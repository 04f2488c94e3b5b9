#include "platform/computer_name.h"

#include <netdb.h>

#include <memory>

#include "platform/net.h"

namespace platform {

std::string ComputerName() {
    const std::string hostName = LocalHostName();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return hostName;
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
    // A canonical name without a dot is no more than the host name; "localhost" from a hosts
    // file that maps every name to the loopback address says less than the name itself.
    const std::string canonical = found->ai_canonname != nullptr ? found->ai_canonname : "";
    if (canonical.find('.') == std::string::npos || canonical.rfind("localhost", 0) == 0)
        return hostName;
    return canonical;
}

}  // namespace platform
