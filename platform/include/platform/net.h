// A client TCP connection that can be switched to TLS, for the SMTP client.
// TLS verifies the server's certificate chain against the system's trusted roots and the
// certificate's name against the host name. POSIX: OpenSSL (SSL_CERT_FILE / SSL_CERT_DIR
// honoured). Win32: SChannel against the Windows root store.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace platform {

// What a connection attempted when it failed. The subject of the facts is named beside each.
enum class NetAttempt {
    StartSockets,        // Win32: start the socket library; no subject
    Wait,                // wait for the socket to become ready; no subject
    Resolve,             // the host name
    Connect,             // the peer "host:port"
    UseConnection,       // the peer: a call on the connection after Close
    Send,                // the peer
    Receive,             // the peer
    SetUpTls,            // the TLS library's context or credentials; no subject
    StartTlsAgain,       // the peer: StartTls on a connection that is already encrypted
    NameTlsServer,       // the server's name, which the TLS library did not take
    BufferTls,           // the peer: received bytes the TLS library did not take
    TlsHandshake,        // the peer; Cause() is the failure that broke it, where one did
    ReceiveCertificate,  // the peer: the certificate the server sent in the handshake
    VerifyCertificate,   // the server's name, whose certificate was refused
    TlsSend,             // the peer
    TlsReceive,          // the peer
};

// The reasons for a refused certificate or handshake that a user can act on, where the system
// names one; None: the system's text says why.
enum class TlsRejection {
    None,
    UntrustedRoot,     // the chain ends at no trusted root
    NameMismatch,      // the certificate is not issued for the server's name
    Expired,           // expired or not yet valid
    WrongUsage,        // not issued for server authentication
    NoChain,           // no chain could be built
    Revoked,           // the certificate was revoked
    NoCommonProtocol,  // client and server share no TLS version or cipher
    IllegalMessage,    // the server sent a malformed TLS message
};

// A connection's failure, as facts: the attempt, its subject, the system's (or the TLS
// library's) code and text. Win32's TLS failures also carry the security status as Windows
// writes it ("0x80090325") as their one detail. The outcome is the type: NetworkTimeout,
// NetworkAborted, NetworkClosed, or a plain failure.
class NetworkError : public Failure {
  public:
    NetworkError(NetAttempt attempt, Facts facts, TlsRejection rejection = TlsRejection::None,
                 std::exception_ptr cause = nullptr);
    // A failure of a layer above that belongs with the network's (the SMTP dialogue's own
    // deadline, an HTTP request's summary): what() is that layer's text, Attempt() is empty.
    explicit NetworkError(const std::string& text);

    const std::optional<NetAttempt>& Attempt() const { return attempt_; }
    TlsRejection Rejection() const { return rejection_; }
    // The failure that ended a TLS handshake on the socket below it; null when none did.
    const std::exception_ptr& Cause() const { return cause_; }

  private:
    std::optional<NetAttempt> attempt_;
    TlsRejection rejection_ = TlsRejection::None;
    std::exception_ptr cause_;
};
// The peer did not answer in time.
class NetworkTimeout : public NetworkError {
  public:
    using NetworkError::NetworkError;
};
// The TLS layer failed: its setup, the handshake, the certificate, or a record.
class TlsError : public NetworkError {
  public:
    using NetworkError::NetworkError;
};
// A wait ended because the abort probe asked for it (the service is being stopped).
class NetworkAborted : public NetworkError {
  public:
    using NetworkError::NetworkError;
};
// The peer closed the connection while data was awaited.
class NetworkClosed : public NetworkError {
  public:
    using NetworkError::NetworkError;
};

// Asked at least every kAbortProbeMilliseconds while a connection waits for the peer (connect,
// TLS handshake, read, write); true ends the wait with NetworkAborted. It runs on the waiting
// thread and must be cheap.
using AbortProbe = std::function<bool()>;
constexpr int kAbortProbeMilliseconds = 250;

class Connection {
  public:
    virtual ~Connection() = default;
    // Handshake as client; throws TlsError on failure (its facts say why: chain, name, protocol).
    virtual void StartTls(const std::string& serverName) = 0;
    virtual bool IsTls() const = 0;
    virtual void Write(std::string_view bytes) = 0;
    // Waits up to timeoutMilliseconds for data and returns what has arrived (at least one
    // byte). Throws NetworkTimeout when nothing arrives, NetworkClosed when the peer closed.
    virtual std::string Read(int timeoutMilliseconds) = 0;
    virtual void Close() = 0;
};

// Resolves host and connects within timeoutMilliseconds; throws NetworkError / NetworkTimeout.
// The probe (may be empty) stays with the connection for all its waits.
std::unique_ptr<Connection> ConnectTcp(const std::string& host, std::uint16_t port,
                                       int timeoutMilliseconds, AbortProbe abortRequested = {});

// The local host name for EHLO; "localhost" when the system reports none.
std::string LocalHostName();

}  // namespace platform
