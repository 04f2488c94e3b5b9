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

// JPEG decoding (jpeg.h).
enum class JpegText {
    Unreadable,          // %1 what the decoder found wrong
    NoJpeg,              // the detail of Unreadable for data of another picture format
    TooLarge,            // Win32: more data than the decoder takes
    TooLargeOrNotRgb,    // POSIX: too large, or colours that do not come out as RGB
    InvalidSize,         // Win32: no pixels, or too many
    StepFailed,          // Win32: %1 the decoding step (one of the Step ids), %2 the HRESULT
    StepImagingFactory,  // the steps of StepFailed
    StepStream,
    StepDecoder,
    StepContainerFormat,
    StepFrame,
    StepSize,
    StepConverter,
    StepColourConversion,
    StepPixels,
};
std::string_view Words(JpegText id);

// Change notifications (change_watch.h).
enum class ChangeWatchText {
    LimitReached,     // POSIX: %1 the sysctl setting, %2 its limit, %3 the value to raise it to
    NoNotifications,  // Win32: %1 the system's text of the refusal
};
std::string_view Words(ChangeWatchText id);

// The service host (service_host.h).
enum class ServiceHostText {
    InstallFailed,    // %1 the service's display name, %2 the error
    UninstallFailed,  // %1 the service's display name, %2 the error
    Installed,
    Uninstalled,
    ExecuteFailed,       // %1 the error that ended the service's work
    UnknownError,        // an error that carries no text (POSIX, both reports)
    UnknownErrorInline,  // Win32: the same as the detail of ExecuteFailed, in lower case
    ErrorCaption,        // Win32: the message box of a failure
    InformationCaption,  // Win32: the message box of a success
};
std::string_view Words(ServiceHostText id);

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
