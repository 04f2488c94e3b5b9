// The platform layer names each report it makes by an id; the words are the program's, from its
// catalog (texts/), with %1, %2, ... for the details the layer fills in. So this layer holds no
// wording of its own, and one file per facility holds all of it.
#pragma once

#include <string>
#include <string_view>

#include "base/fill.h"

namespace platform {

// Secrets at rest (secret.h).
enum class SecretText {
    NotAvailable,  // no protection by the operating system
};
std::string_view Words(SecretText id);

// Network connections (net.h). The details: %1 the peer ("host:port") or the server's name,
// %2 the reason the system or the TLS library gives.
enum class NetText {
    WaitFailed,              // %1 reason
    WaitAborted,             // the service is being stopped
    UnknownError,            // the TLS library named no reason
    WinsockUnavailable,      // the socket library did not start
    ConnectionClosed,        // %1 peer: used after Close
    SendFailed,              // %1 peer, %2 reason
    SendTimeout,             // %1 peer
    PeerClosed,              // %1 peer
    ReceiveFailed,           // %1 peer, %2 reason
    ReceiveTimeout,          // %1 peer
    ResolveFailed,           // %1 host, %2 reason
    ConnectTimeout,          // %1 peer
    ConnectFailed,           // %1 peer, %2 reason
    TlsAlreadyStarted,       // %1 peer
    TlsSetupFailed,          // %1 reason
    TlsInvalidServerName,    // %1 server name
    TlsBufferFailed,         // %1 peer
    TlsHandshakeTimeout,     // %1 peer
    TlsHandshakeFailed,      // %1 peer, %2 reason
    TlsCertificateMissing,   // %1 peer, %2 reason
    TlsCertificateRejected,  // %1 server name, %2 reason
    TlsSendFailed,           // %1 peer, %2 reason
    TlsReceiveFailed,        // %1 peer, %2 reason
    // Reasons for a rejected certificate or a failed handshake that the user can act on.
    ReasonUntrustedRoot,
    ReasonNameMismatch,
    ReasonExpired,
    ReasonWrongUsage,
    ReasonNoChain,
    ReasonRevoked,
    ReasonNoCommonProtocol,
    ReasonIllegalMessage,
};
std::string_view Words(NetText id);

// The registry (registry.h).
enum class RegistryText {
    NotText,          // %1 the value that holds no text
    KeyNotOpened,     // %1 the key with its root
    KeyNotCreated,    // %1 the key with its root
    KeyNotDeleted,    // %1 the key with its root
    ValueNotRead,     // %1 the value
    ValueNotWritten,  // %1 the value, %2 the key with its root
    SubKeysNotRead,   // the listing of a key's sub-keys
    RootFileFailed,   // POSIX: %1 the file of a root, %2 the system's text
    ValueRefused,     // POSIX: %1 the value, %2 the system's text
};
std::string_view Words(RegistryText id);


// The snapshot order (collate.h).
enum class CollateText {
    Unavailable,  // %1: the collation library's error name
    ComparisonFailed,
};
std::string_view Words(CollateText id);

// Dates and times in the user's formats (datetime.h).
enum class DateTimeText {
    DateUnformattable,
    TimeUnformattable,
};
std::string_view Words(DateTimeText id);

// Text conversions (text.h).
enum class ConversionText {
    TooLong,
};
std::string_view Words(ConversionText id);

// The report's text with its details filled in.
template <class Id, class... Details>
std::string Say(Id id, const Details&... details) {
    return base::Fill(Words(id), {std::string_view(details)...});
}

}  // namespace platform
