// How the network reports of both sides name a peer (not part of the platform API).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// "host:port", as the user typed the host.
std::string Endpoint(const std::string& host, std::uint16_t port);

}  // namespace platform
