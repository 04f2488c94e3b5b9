// The programs' words for a failed network connection (platform/net.h): the peer, the attempt
// and the system's or the TLS library's reason, one sentence each.
#pragma once

#include <string>
#include <string_view>

#include "platform/net.h"

// The sentence for the failure; a failure of a layer above (no attempt) keeps its own text.
std::string Say(const platform::NetworkError& error);

// The words of a reason for a refused certificate or handshake; empty for TlsRejection::None.
std::string_view Words(platform::TlsRejection reason);
