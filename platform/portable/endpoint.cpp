#include "endpoint.h"

namespace platform {

std::string Endpoint(const std::string& host, std::uint16_t port) {
    return host + ":" + std::to_string(port);
}

}  // namespace platform
