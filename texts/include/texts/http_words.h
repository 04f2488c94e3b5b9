// The programs' words for an HTTP request that got no complete reply (platform::HttpError), for
// any peer that the caller names: the token endpoint of the mail login, a monitoring ping.
#pragma once

#include <string_view>

#include "texts/say.h"

// In every sentence %1 is the peer as the start of a sentence ("Der Token-Endpunkt ..."); where
// the system gave a reason, its gap is filled with SystemReason, else left empty.
enum class HttpWords {
    NotHttpUrl,           // %1 the peer
    SetupFailed,          // %1 the peer, %2 the system's reason or empty
    ProxyUnreachable,     // %1 the peer, %2 the system's reason or empty
    NameUnresolved,       // %1 the peer, %2 the host, %3 the system's reason or empty
    NoConnection,         // %1 the peer, %2 the host, %3 the system's reason or empty
    TlsFailed,            // %1 the peer, %2 the host, %3 the system's reason or empty
    CertificateRejected,  // %1 the peer, %2 the host, %3 the system's reason or empty
    SendFailed,           // %1 the peer, %2 the host, %3 the system's reason or empty
    ReceiveFailed,        // %1 the peer, %2 the host, %3 the system's reason or empty
    Timeout,              // %1 the peer, %2 the seconds waited
    ReplyTooLarge,        // %1 the peer, %2 the most a reply may hold, in KB
    OtherFailure,         // %1 the peer, %2 the failure's summary
    SystemReason,         // the gap of a system's reason above: %1 the system's text
};
std::string_view Words(HttpWords id);
