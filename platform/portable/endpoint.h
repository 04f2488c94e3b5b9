// How the network reports of both sides name a peer and gather their facts (not part of the
// platform API).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace platform {

// "host:port", as the user typed the host.
std::string Endpoint(const std::string& host, std::uint16_t port);

// The facts of a network failure: its subject, the system's code and text, and the details.
Facts NetFacts(std::string subject, long code = 0, std::string systemText = {},
               std::vector<std::string> details = {});

}  // namespace platform
