// TCP client connections with optional TLS (OpenSSL) for the SMTP client.
//
// The socket stays non-blocking for its whole life and every wait goes through poll(), so the
// connect and read timeouts hold in every phase, TLS handshake included. TLS runs over a pair of
// memory BIOs: OpenSSL never touches the socket itself, which keeps SIGPIPE away (we send with
// MSG_NOSIGNAL) and lets the same timed wait serve plain and encrypted reads.
#include "platform/net.h"

#include "platform/files.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <utility>

#include "../portable/endpoint.h"
#include "handles.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using posix::FileDescriptor;

// A peer that stops reading for this long while we send is treated as gone. Our writes are a
// few kilobytes at most, so only a dead or hostile server ever gets near this.
constexpr int kWriteStallMilliseconds = 10000;

struct AddrInfoDeleter {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
struct SslContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

int RemainingMilliseconds(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the events on fd until the deadline; false on timeout. The wait goes in slices so
// that the abort probe is asked often enough for a stop to end it within a second.
bool WaitFor(int fd, short events, Clock::time_point deadline, const AbortProbe& abort) {
    for (;;) {
        const int remaining = RemainingMilliseconds(deadline);
        const int slice = abort ? std::min(remaining, kAbortProbeMilliseconds) : remaining;
        pollfd entry{fd, events, 0};
        int ready = ::poll(&entry, 1, slice);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            const int code = errno;
            throw NetworkError(NetAttempt::Wait, NetFacts({}, code, SystemErrorText(code)));
        }
        if (abort && abort()) {
            throw NetworkAborted(NetAttempt::Wait, NetFacts({}));
        }
        if (ready == 0 && slice == remaining) {
            return false;
        }
    }
}

// The facts of the oldest queued OpenSSL error, the queue emptied; no code and no text when
// OpenSSL queued none.
Facts TakeOpenSslError(std::string subject) {
    unsigned long first = ERR_get_error();
    ERR_clear_error();
    if (first == 0) {
        return NetFacts(std::move(subject));
    }
    std::array<char, 256> text{};
    ERR_error_string_n(first, text.data(), text.size());
    return NetFacts(std::move(subject), static_cast<long>(first), text.data());
}

bool IsIpAddress(const std::string& host) {
    std::array<unsigned char, sizeof(in6_addr)> buffer{};
    return inet_pton(AF_INET, host.c_str(), buffer.data()) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buffer.data()) == 1;
}

// SSL_set_tlsext_host_name is a macro with a C cast; this is the call it stands for.
bool SetServerNameIndication(SSL* ssl, const std::string& serverName) {
    return SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                    const_cast<char*>(serverName.c_str())) == 1;
}

class PosixConnection final : public Connection {
  public:
    PosixConnection(FileDescriptor socket, std::string endpoint, int handshakeTimeoutMilliseconds,
                    AbortProbe abortRequested)
        : socket_(std::move(socket)),
          endpoint_(std::move(endpoint)),
          handshakeTimeoutMilliseconds_(handshakeTimeoutMilliseconds),
          abortRequested_(std::move(abortRequested)) {}
    ~PosixConnection() override { CloseQuietly(); }

    void StartTls(const std::string& serverName) override;
    bool IsTls() const override { return ssl_ != nullptr; }
    void Write(std::string_view bytes) override;
    std::string Read(int timeoutMilliseconds) override;
    void Close() override { CloseQuietly(); }

  private:
    void EnsureOpen() const {
        if (socket_.Get() < 0) {
            throw NetworkError(NetAttempt::UseConnection, NetFacts(endpoint_));
        }
    }
    void SendRaw(std::string_view bytes);
    // Appends what the socket delivers before the deadline; throws on timeout and peer close.
    void ReceiveRaw(std::string& into, Clock::time_point deadline);
    void FlushTlsOutput();
    void FeedTlsInput(Clock::time_point deadline);
    [[noreturn]] void ThrowHandshakeFailure(const std::string& serverName);
    void CloseQuietly() noexcept;

    FileDescriptor socket_;
    std::string endpoint_;
    int handshakeTimeoutMilliseconds_;
    AbortProbe abortRequested_;
    std::unique_ptr<SSL_CTX, SslContextDeleter> context_;
    std::unique_ptr<SSL, SslDeleter> ssl_;
    BIO* networkInput_ = nullptr;   // owned by ssl_: bytes from the server for OpenSSL
    BIO* networkOutput_ = nullptr;  // owned by ssl_: bytes from OpenSSL for the server
};

void PosixConnection::SendRaw(std::string_view bytes) {
    EnsureOpen();
    while (!bytes.empty()) {
        ssize_t sent = ::send(socket_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            const int code = errno;
            throw NetworkError(NetAttempt::Send, NetFacts(endpoint_, code, SystemErrorText(code)));
        }
        auto deadline = Clock::now() + std::chrono::milliseconds(kWriteStallMilliseconds);
        if (!WaitFor(socket_.Get(), POLLOUT, deadline, abortRequested_)) {
            throw NetworkTimeout(NetAttempt::Send, NetFacts(endpoint_));
        }
    }
}

void PosixConnection::ReceiveRaw(std::string& into, Clock::time_point deadline) {
    EnsureOpen();
    std::array<char, 16384> buffer{};
    for (;;) {
        ssize_t received = ::recv(socket_.Get(), buffer.data(), buffer.size(), 0);
        if (received > 0) {
            into.append(buffer.data(), static_cast<std::size_t>(received));
            return;
        }
        if (received == 0) {
            throw NetworkClosed(NetAttempt::Receive, NetFacts(endpoint_));
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            const int code = errno;
            throw NetworkError(NetAttempt::Receive,
                               NetFacts(endpoint_, code, SystemErrorText(code)));
        }
        if (!WaitFor(socket_.Get(), POLLIN, deadline, abortRequested_)) {
            throw NetworkTimeout(NetAttempt::Receive, NetFacts(endpoint_));
        }
    }
}

void PosixConnection::FlushTlsOutput() {
    std::array<char, 16384> buffer{};
    while (BIO_ctrl_pending(networkOutput_) > 0) {
        int taken = BIO_read(networkOutput_, buffer.data(), static_cast<int>(buffer.size()));
        if (taken <= 0) {
            break;
        }
        SendRaw(std::string_view(buffer.data(), static_cast<std::size_t>(taken)));
    }
}

void PosixConnection::FeedTlsInput(Clock::time_point deadline) {
    std::string received;
    ReceiveRaw(received, deadline);
    if (BIO_write(networkInput_, received.data(), static_cast<int>(received.size())) !=
        static_cast<int>(received.size())) {
        throw TlsError(NetAttempt::BufferTls, NetFacts(endpoint_));
    }
}

void PosixConnection::StartTls(const std::string& serverName) {
    EnsureOpen();
    if (ssl_) {
        throw TlsError(NetAttempt::StartTlsAgain, NetFacts(endpoint_));
    }
    ERR_clear_error();
    context_.reset(SSL_CTX_new(TLS_client_method()));
    if (!context_ || SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_default_verify_paths(context_.get()) != 1) {
        throw TlsError(NetAttempt::SetUpTls, TakeOpenSslError({}));
    }
    SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);

    ssl_.reset(SSL_new(context_.get()));
    networkInput_ = BIO_new(BIO_s_mem());
    networkOutput_ = BIO_new(BIO_s_mem());
    if (!ssl_ || networkInput_ == nullptr || networkOutput_ == nullptr) {
        BIO_free(networkInput_);
        BIO_free(networkOutput_);
        networkInput_ = networkOutput_ = nullptr;
        ssl_.reset();
        throw TlsError(NetAttempt::SetUpTls, TakeOpenSslError({}));
    }
    SSL_set_bio(ssl_.get(), networkInput_, networkOutput_);

    // An address is checked against the certificate's IP entries and never sent as SNI, which
    // must carry a host name only.
    bool nameSet = false;
    if (IsIpAddress(serverName)) {
        nameSet =
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_.get()), serverName.c_str()) == 1;
    } else {
        SSL_set_hostflags(ssl_.get(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        nameSet = SSL_set1_host(ssl_.get(), serverName.c_str()) == 1 &&
                  SetServerNameIndication(ssl_.get(), serverName);
    }
    if (!nameSet) {
        ssl_.reset();
        throw TlsError(NetAttempt::NameTlsServer, NetFacts(serverName));
    }

    auto deadline = Clock::now() + std::chrono::milliseconds(handshakeTimeoutMilliseconds_);
    try {
        for (;;) {
            int result = SSL_connect(ssl_.get());
            FlushTlsOutput();
            if (result == 1) {
                return;
            }
            if (SSL_get_error(ssl_.get(), result) != SSL_ERROR_WANT_READ) {
                ThrowHandshakeFailure(serverName);
            }
            FeedTlsInput(deadline);
        }
    } catch (const TlsError&) {
        ssl_.reset();
        throw;
    } catch (const NetworkAborted&) {
        ssl_.reset();
        throw;
    } catch (const NetworkTimeout&) {
        ssl_.reset();
        throw NetworkTimeout(NetAttempt::TlsHandshake, NetFacts(endpoint_));
    } catch (const NetworkError& error) {
        ssl_.reset();
        throw TlsError(NetAttempt::TlsHandshake, NetFacts(endpoint_, 0, error.what()),
                       TlsRejection::None, std::current_exception());
    }
}

void PosixConnection::ThrowHandshakeFailure(const std::string& serverName) {
    long verifyResult = SSL_get_verify_result(ssl_.get());
    if (verifyResult != X509_V_OK) {
        ERR_clear_error();
        throw TlsError(
            NetAttempt::VerifyCertificate,
            NetFacts(serverName, verifyResult, X509_verify_cert_error_string(verifyResult)));
    }
    throw TlsError(NetAttempt::TlsHandshake, TakeOpenSslError(endpoint_));
}

void PosixConnection::Write(std::string_view bytes) {
    if (!ssl_) {
        SendRaw(bytes);
        return;
    }
    EnsureOpen();
    // With memory BIOs SSL_write only fails for a broken session: the output BIO grows as
    // needed, so there is nothing to wait for.
    while (!bytes.empty()) {
        int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 16384));
        int written = SSL_write(ssl_.get(), bytes.data(), chunk);
        if (written <= 0) {
            throw TlsError(NetAttempt::TlsSend, TakeOpenSslError(endpoint_));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        FlushTlsOutput();
    }
}

std::string PosixConnection::Read(int timeoutMilliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    std::string received;
    if (!ssl_) {
        ReceiveRaw(received, deadline);
        return received;
    }
    EnsureOpen();
    std::array<char, 16384> buffer{};
    for (;;) {
        int taken = SSL_read(ssl_.get(), buffer.data(), static_cast<int>(buffer.size()));
        if (taken > 0) {
            received.assign(buffer.data(), static_cast<std::size_t>(taken));
            return received;
        }
        int error = SSL_get_error(ssl_.get(), taken);
        // Post-handshake messages (TLS 1.3 session tickets) are consumed here without giving
        // application data; keep waiting within the same deadline.
        FlushTlsOutput();
        if (error == SSL_ERROR_ZERO_RETURN) {
            throw NetworkClosed(NetAttempt::TlsReceive, NetFacts(endpoint_));
        }
        if (error != SSL_ERROR_WANT_READ) {
            throw TlsError(NetAttempt::TlsReceive, TakeOpenSslError(endpoint_));
        }
        FeedTlsInput(deadline);
    }
}

void PosixConnection::CloseQuietly() noexcept {
    if (ssl_ && socket_.Get() >= 0) {
        // close_notify is a courtesy; a peer that is already gone must not turn closing into
        // an error.
        try {
            SSL_shutdown(ssl_.get());
            FlushTlsOutput();
        } catch (const NetworkError&) {
        }
        ERR_clear_error();
    }
    ssl_.reset();
    context_.reset();
    networkInput_ = networkOutput_ = nullptr;
    socket_.Reset();
}

// Tries one resolved address; returns an open socket, or an invalid one with lastError set.
FileDescriptor TryConnect(const addrinfo& address, Clock::time_point deadline,
                          const AbortProbe& abort, int& lastError, bool& timedOut) {
    FileDescriptor socket(::socket(address.ai_family,
                                   address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                   address.ai_protocol));
    if (socket.Get() < 0) {
        lastError = errno;
        return FileDescriptor();
    }
    if (::connect(socket.Get(), address.ai_addr, address.ai_addrlen) == 0) {
        return socket;
    }
    if (errno != EINPROGRESS && errno != EINTR) {
        lastError = errno;
        return FileDescriptor();
    }
    if (!WaitFor(socket.Get(), POLLOUT, deadline, abort)) {
        timedOut = true;
        return FileDescriptor();
    }
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error != 0) {
        lastError = error;
        return FileDescriptor();
    }
    return socket;
}

}  // namespace

std::unique_ptr<Connection> ConnectTcp(const std::string& host, std::uint16_t port,
                                       int timeoutMilliseconds, AbortProbe abortRequested) {
    const std::string endpoint = Endpoint(host, port);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // No AI_ADDRCONFIG: on a machine with nothing but loopback it hides "localhost" itself.
    addrinfo* found = nullptr;
    int resolveResult = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    std::unique_ptr<addrinfo, AddrInfoDeleter> addresses(found);
    if (resolveResult != 0) {
        std::string reason =
            resolveResult == EAI_SYSTEM ? SystemErrorText(errno) : gai_strerror(resolveResult);
        throw NetworkError(NetAttempt::Resolve, NetFacts(host, resolveResult, reason));
    }

    int lastError = 0;
    bool timedOut = false;
    for (const addrinfo* address = addresses.get(); address != nullptr;
         address = address->ai_next) {
        FileDescriptor socket = TryConnect(*address, deadline, abortRequested, lastError, timedOut);
        if (socket.Get() >= 0) {
            return std::make_unique<PosixConnection>(
                std::move(socket), endpoint, timeoutMilliseconds, std::move(abortRequested));
        }
        if (timedOut) {
            break;
        }
    }
    if (timedOut) {
        throw NetworkTimeout(NetAttempt::Connect, NetFacts(endpoint));
    }
    throw NetworkError(NetAttempt::Connect,
                       NetFacts(endpoint, lastError, SystemErrorText(lastError)));
}

std::string LocalHostName() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name.data();
}

}  // namespace platform
