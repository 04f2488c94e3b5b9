// The "still watching" mail. Its subject is the program's own, not the configured Subject, so
// that a mail rule can sort it; it names the computer, since one administrator reads the
// heartbeats of many servers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct HeartbeatFacts {
    std::string computer;
    std::string folder;
    std::uint64_t files = 0;  // in the watched folder now
    std::optional<std::int64_t> lastChangeMail;
    std::string span;  // the Heartbeat setting as written
};

std::string HeartbeatSubject(const std::string& computer);
std::string HeartbeatBody(const HeartbeatFacts& facts);
