// A client TCP connection that can be switched to TLS, for the SMTP client.
// TLS verifies the server's certificate chain against the system's trusted roots and the
// certificate's name against the host name. POSIX: OpenSSL (SSL_CERT_FILE / SSL_CERT_DIR
// honoured). Win32: SChannel against the Windows root store.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class NetworkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
class NetworkTimeout : public NetworkError {
  public:
    using NetworkError::NetworkError;
};
class TlsError : public NetworkError {
  public:
    using NetworkError::NetworkError;
};
// A wait ended because the abort probe asked for it (the service is being stopped).
class NetworkAborted : public NetworkError {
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
    // Handshake as client; throws TlsError on failure (message says why: chain, name, protocol).
    virtual void StartTls(const std::string& serverName) = 0;
    virtual bool IsTls() const = 0;
    virtual void Write(std::string_view bytes) = 0;
    // Waits up to timeoutMilliseconds for data and returns what has arrived (at least one
    // byte). Throws NetworkTimeout when nothing arrives, NetworkError when the peer closed.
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
