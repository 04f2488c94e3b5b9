// The connection: plain socket I/O, switched to TLS on demand. SChannel only transforms bytes
// (InitializeSecurityContextW, EncryptMessage, DecryptMessage); the socket I/O stays ours, so the
// timed waits hold in the TLS handshake as well.
#include "net_support.h"

#include <schannel.h>

#include <array>
#include <cstring>

#include "../portable/endpoint.h"
#include "platform/files.h"
#include "win32_support.h"

namespace platform::win32 {
namespace {

// Credentials and contexts are both SecHandles, each with its own release function.
template <typename Release>
struct SspiHandle {
    // SecHandle has no null value, so valid records whether the handle was filled and must be
    // released.
    SecHandle handle{};
    bool valid = false;
    SspiHandle() = default;
    SspiHandle(const SspiHandle&) = delete;
    SspiHandle& operator=(const SspiHandle&) = delete;
    ~SspiHandle() {
        if (valid)
            Release{}(&handle);
    }
};
struct FreeCredentials {
    void operator()(SecHandle* handle) const { FreeCredentialsHandle(handle); }
};
struct DeleteContext {
    void operator()(SecHandle* handle) const { DeleteSecurityContext(handle); }
};
using CredentialsHandle = SspiHandle<FreeCredentials>;
using SecurityContext = SspiHandle<DeleteContext>;

// Output tokens of InitializeSecurityContextW are allocated by SChannel (ISC_REQ_ALLOCATE_MEMORY).
struct ContextBufferFreer {
    void operator()(void* data) const { FreeContextBuffer(data); }
};
using ContextBuffer = std::unique_ptr<void, ContextBufferFreer>;

// A TLS record's first byte is its content type; Read compares it with this alert type before
// decrypting.
constexpr char kTlsAlertRecord = 0x15;

// ISC_REQ_STREAM makes SChannel work on TLS records taken from a byte stream.
// ISC_REQ_ALLOCATE_MEMORY makes each output token an SChannel allocation, released through
// ContextBuffer. The handshake and the shutdown both use these flags.
constexpr DWORD kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                  ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                  ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;

// Plain until StartTls succeeds; from then on, every Write and Read goes through the security
// context. After Close, every I/O call throws through EnsureOpen.
class Win32Connection final : public Connection {
  public:
    // The handshake timeout is kept here because StartTls takes no timeout of its own.
    Win32Connection(Socket socket, std::string endpoint, int handshakeTimeoutMilliseconds,
                    AbortProbe abortRequested)
        : socket_(std::move(socket)),
          endpoint_(std::move(endpoint)),
          handshakeTimeoutMilliseconds_(handshakeTimeoutMilliseconds),
          abortRequested_(std::move(abortRequested)) {}
    // Sends close_notify if TLS is up, then releases everything. Close runs the same code, so a
    // second call finds TLS already down.
    ~Win32Connection() override { CloseQuietly(); }

    void StartTls(const std::string& serverName) override;
    bool IsTls() const override { return tlsReady_; }
    void Write(std::string_view bytes) override;
    std::string Read(int timeoutMilliseconds) override;
    void Close() override { CloseQuietly(); }

  private:
    void EnsureOpen() const {
        if (!socket_.Valid()) {
            throw NetworkError(NetAttempt::UseConnection, NetFacts(endpoint_));
        }
    }
    void SendRaw(std::string_view bytes);
    // Appends what the socket delivers before the deadline; throws on timeout and peer close.
    void ReceiveRaw(std::string& into, const Deadline& deadline);
    void Handshake(const std::string& serverName, const Deadline& deadline);
    void SendToken(const SecBuffer& token);
    void ResetTls() noexcept;
    void CloseQuietly() noexcept;

    Socket socket_;
    std::string endpoint_;
    int handshakeTimeoutMilliseconds_;
    AbortProbe abortRequested_;
    // Null while TLS is down; created fresh by each StartTls and released by ResetTls.
    std::unique_ptr<CredentialsHandle> credentials_;
    std::unique_ptr<SecurityContext> context_;
    // Header, trailer and maximum record sizes of the context. They are filled only after a
    // successful handshake and used by Write.
    SecPkgContext_StreamSizes sizes_{};
    bool tlsReady_ = false;
    std::string encryptedInput_;  // received from the server, not yet decrypted
    std::string plainInput_;      // decrypted, not yet handed out
};

// Loops until every byte is sent, accepting partial sends. Chunks are capped at 1 MiB so the count
// fits send's int. Each stall gets a fresh kWriteStallMilliseconds deadline, so a slow peer that
// keeps taking bytes never times out; only a single long stall does.
void Win32Connection::SendRaw(std::string_view bytes) {
    EnsureOpen();
    while (!bytes.empty()) {
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
        const int sent = send(socket_.Get(), bytes.data(), chunk, 0);
        if (sent != SOCKET_ERROR) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            throw NetworkError(NetAttempt::Send,
                               NetFacts(endpoint_, error, SystemErrorText(error)));
        }
        if (!Wait(socket_.Get(), WaitFor::Write, Deadline(kWriteStallMilliseconds),
                  abortRequested_)) {
            throw NetworkTimeout(NetAttempt::Send, NetFacts(endpoint_));
        }
    }
}

// Returns after the first recv that yields data, which can be less than a whole message. The
// deadline is the caller's, so repeated calls within one Read or handshake share it.
void Win32Connection::ReceiveRaw(std::string& into, const Deadline& deadline) {
    EnsureOpen();
    std::array<char, 16384> buffer{};
    for (;;) {
        const int received = recv(socket_.Get(), buffer.data(), static_cast<int>(buffer.size()), 0);
        if (received > 0) {
            into.append(buffer.data(), static_cast<std::size_t>(received));
            return;
        }
        if (received == 0) {
            throw NetworkClosed(NetAttempt::Receive, NetFacts(endpoint_));
        }
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            throw NetworkError(NetAttempt::Receive,
                               NetFacts(endpoint_, error, SystemErrorText(error)));
        }
        if (!Wait(socket_.Get(), WaitFor::Read, deadline, abortRequested_)) {
            throw NetworkTimeout(NetAttempt::Receive, NetFacts(endpoint_));
        }
    }
}

void Win32Connection::SendToken(const SecBuffer& token) {
    // A handshake step may produce no output; an empty or null token is then skipped.
    if (token.cbBuffer > 0 && token.pvBuffer != nullptr) {
        SendRaw(std::string_view(static_cast<const char*>(token.pvBuffer), token.cbBuffer));
    }
}

// Order matters: credentials, then the handshake on them, then the certificate check, then the
// stream sizes Write needs. tlsReady_ is set only after all of these succeed; any failure goes
// through ResetTls first.
void Win32Connection::StartTls(const std::string& serverName) {
    EnsureOpen();
    if (tlsReady_) {
        throw TlsError(NetAttempt::StartTlsAgain, NetFacts(endpoint_));
    }
    if (serverName.empty())
        throw TlsError(NetAttempt::NameTlsServer, NetFacts(serverName));

    SCHANNEL_CRED settings{};
    settings.dwVersion = SCHANNEL_CRED_VERSION;
    settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    // SChannel validates the chain and the name itself, except for an address: not every
    // SChannel matches addresses against the certificate, so that check is all ours
    // (VerifyServerCertificate). No client certificate is ever offered.
    const bool serverIsAddress = !IpAddressBytes(serverName).empty();
    // Manual validation for an address keeps SChannel from judging the certificate itself;
    // VerifyServerCertificate then checks the chain and the address.
    settings.dwFlags =
        (serverIsAddress ? SCH_CRED_MANUAL_CRED_VALIDATION : SCH_CRED_AUTO_CRED_VALIDATION) |
        SCH_CRED_NO_DEFAULT_CREDS;
    credentials_ = std::make_unique<CredentialsHandle>();
    std::wstring package = UNISP_NAME_W;
    TimeStamp expiry{};
    const SECURITY_STATUS acquired =
        AcquireCredentialsHandleW(nullptr, package.data(), SECPKG_CRED_OUTBOUND, nullptr, &settings,
                                  nullptr, nullptr, &credentials_->handle, &expiry);
    // Reset while valid is still false, so the destructor does not free a handle that was never
    // acquired.
    if (acquired != SEC_E_OK) {
        credentials_.reset();
        throw SecurityFailure(NetAttempt::SetUpTls, {}, acquired);
    }
    credentials_->valid = true;

    // One deadline covers the whole handshake, across all of its reads and waits.
    const Deadline deadline(handshakeTimeoutMilliseconds_);
    try {
        Handshake(serverName, deadline);
        VerifyServerCertificate(context_->handle, serverName, endpoint_);
        const SECURITY_STATUS queried =
            QueryContextAttributesW(&context_->handle, SECPKG_ATTR_STREAM_SIZES, &sizes_);
        if (queried != SEC_E_OK) {
            throw SecurityFailure(NetAttempt::SetUpTls, {}, queried);
        }
    } catch (const TlsError&) {
        ResetTls();
        throw;
    } catch (const NetworkAborted&) {
        ResetTls();
        throw;
    } catch (const NetworkTimeout&) {
        ResetTls();
        throw NetworkTimeout(NetAttempt::TlsHandshake, NetFacts(endpoint_));
    } catch (const NetworkError& error) {
        ResetTls();
        throw TlsError(NetAttempt::TlsHandshake, NetFacts(endpoint_, 0, error.what()),
                       TlsRejection::None, std::current_exception());
    }
    tlsReady_ = true;
}

// Each round hands the server's bytes to InitializeSecurityContextW and sends back its token. The
// first call has no context and no input, and it creates the context; later calls pass the
// accumulated input.
void Win32Connection::Handshake(const std::string& serverName, const Deadline& deadline) {
    context_ = std::make_unique<SecurityContext>();
    // The name also goes out as SNI, which must not carry an address.
    std::wstring target = IpAddressBytes(serverName).empty() ? Wide(serverName) : L"";
    std::string input;  // handshake bytes from the server not yet consumed
    bool first = true;
    for (;;) {
        SecBuffer inputBuffers[2] = {};
        inputBuffers[0].BufferType = SECBUFFER_TOKEN;
        inputBuffers[0].pvBuffer = input.data();
        inputBuffers[0].cbBuffer = static_cast<unsigned long>(input.size());
        inputBuffers[1].BufferType = SECBUFFER_EMPTY;
        SecBufferDesc inputDescription{SECBUFFER_VERSION, 2, inputBuffers};

        SecBuffer outputBuffers[1] = {};
        outputBuffers[0].BufferType = SECBUFFER_TOKEN;
        SecBufferDesc outputDescription{SECBUFFER_VERSION, 1, outputBuffers};

        unsigned long contextFlags = 0;
        TimeStamp expiry{};
        const SECURITY_STATUS status =
            InitializeSecurityContextW(&credentials_->handle, first ? nullptr : &context_->handle,
                                       target.empty() ? nullptr : target.data(), kContextRequest, 0,
                                       0, first ? nullptr : &inputDescription, 0, &context_->handle,
                                       &outputDescription, &contextFlags, &expiry);
        const ContextBuffer token(outputBuffers[0].pvBuffer);
        // Only a first call that succeeded filled the handle, so only then must the context be
        // deleted.
        if (first && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK)) {
            context_->valid = true;
        }
        first = false;

        // SChannel needs more of the current message: append what arrives and retry on all the
        // bytes gathered so far.
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            ReceiveRaw(input, deadline);
            continue;
        }
        // Also on failure the token may hold an alert that tells the server why we leave.
        SendToken(outputBuffers[0]);
        if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) {
            // Bytes after the handshake message belong to the next step (or, at the end, to
            // the first application record).
            if (inputBuffers[1].BufferType == SECBUFFER_EXTRA && inputBuffers[1].cbBuffer > 0) {
                // Keeps only the unconsumed tail. For example, 300 bytes of input with 40 extra
                // erases the first 260.
                input.erase(0, input.size() - inputBuffers[1].cbBuffer);
            } else {
                input.clear();
            }
            if (status == SEC_E_OK) {
                // Leftover bytes are already encrypted application data, so Read decrypts them
                // before it reads the socket.
                encryptedInput_ = std::move(input);
                return;
            }
            // Reads only when nothing is left over, because leftover bytes may already hold the
            // next handshake message.
            if (input.empty())
                ReceiveRaw(input, deadline);
            continue;
        }
        if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
            continue;  // the server asked for a client certificate: go on without one
        }
        // Certificate problems are reported against the server name as verification failures;
        // every other failure is reported against the endpoint.
        if (IsCertificateRejection(status)) {
            throw SecurityFailure(NetAttempt::VerifyCertificate, serverName, status);
        }
        throw SecurityFailure(NetAttempt::TlsHandshake, endpoint_, status);
    }
}

// Before StartTls, bytes go out raw. With TLS, each chunk of at most cbMaximumMessage is encrypted
// in place between room for the header and the trailer. For example, 40000 bytes with a 16384
// maximum go out as three records carrying 16384, 16384 and 7232 bytes.
void Win32Connection::Write(std::string_view bytes) {
    if (!tlsReady_) {
        SendRaw(bytes);
        return;
    }
    EnsureOpen();
    std::vector<char> record;
    while (!bytes.empty()) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size(), sizes_.cbMaximumMessage);
        record.assign(sizes_.cbHeader + chunk + sizes_.cbTrailer, '\0');
        std::memcpy(record.data() + sizes_.cbHeader, bytes.data(), chunk);
        SecBuffer buffers[4] = {};
        buffers[0] = {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()};
        buffers[1] = {static_cast<unsigned long>(chunk), SECBUFFER_DATA,
                      record.data() + sizes_.cbHeader};
        buffers[2] = {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER,
                      record.data() + sizes_.cbHeader + chunk};
        buffers[3].BufferType = SECBUFFER_EMPTY;
        SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = EncryptMessage(&context_->handle, 0, &description, 0);
        if (status != SEC_E_OK) {
            throw SecurityFailure(NetAttempt::TlsSend, endpoint_, status);
        }
        // Sends the lengths EncryptMessage left in the buffers, not the sizes reserved for them.
        SendRaw(std::string_view(record.data(),
                                 buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer));
        bytes.remove_prefix(chunk);
    }
}

// Without TLS, returns one recv's worth. With TLS, decrypts records until some plain text exists,
// then returns all of it and leaves plainInput_ empty. One deadline covers every read of the call.
std::string Win32Connection::Read(int timeoutMilliseconds) {
    const Deadline deadline(timeoutMilliseconds);
    std::string received;
    if (!tlsReady_) {
        ReceiveRaw(received, deadline);
        return received;
    }
    EnsureOpen();
    while (plainInput_.empty()) {
        if (encryptedInput_.empty())
            ReceiveRaw(encryptedInput_, deadline);
        // The record type travels in clear in TLS 1.2. Windows reports the server's
        // close_notify as SEC_I_CONTEXT_EXPIRED, Wine as an alert record without data; both
        // mean the server has closed (and may wait for our close before it drops the socket).
        const bool alertRecord = encryptedInput_[0] == kTlsAlertRecord;
        // The type byte was taken before this point because DecryptMessage works in place on the
        // same buffer.
        SecBuffer buffers[4] = {};
        buffers[0] = {static_cast<unsigned long>(encryptedInput_.size()), SECBUFFER_DATA,
                      encryptedInput_.data()};
        buffers[1].BufferType = buffers[2].BufferType = buffers[3].BufferType = SECBUFFER_EMPTY;
        SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = DecryptMessage(&context_->handle, &description, 0, nullptr);
        // Incomplete record: append more from the socket and retry on the whole buffer.
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            ReceiveRaw(encryptedInput_, deadline);
            continue;
        }
        // Both forms of the server's close end the read as a closed connection rather than as a
        // TLS error.
        if (status == SEC_I_CONTEXT_EXPIRED || (status == SEC_E_OK && alertRecord)) {
            throw NetworkClosed(NetAttempt::TlsReceive, NetFacts(endpoint_));
        }
        if (status != SEC_E_OK) {
            throw SecurityFailure(NetAttempt::TlsReceive, endpoint_, status);
        }
        // Decryption happens in place: take the plain text out before the extra bytes move.
        std::string extra;
        // A record that decrypts to no data leaves plainInput_ empty, so the loop goes on.
        for (const SecBuffer& buffer : buffers) {
            if (buffer.BufferType == SECBUFFER_DATA && buffer.cbBuffer > 0) {
                plainInput_.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
            } else if (buffer.BufferType == SECBUFFER_EXTRA && buffer.cbBuffer > 0) {
                extra.assign(encryptedInput_.data() + encryptedInput_.size() - buffer.cbBuffer,
                             buffer.cbBuffer);
            }
        }
        // The extra bytes are the start of the next record, which may itself be incomplete.
        encryptedInput_ = std::move(extra);
    }
    return std::exchange(plainInput_, std::string());
}

// Deletes the context before the credentials and drops all buffered TLS input. This leaves the
// connection plain, so a later StartTls starts over.
void Win32Connection::ResetTls() noexcept {
    context_.reset();
    credentials_.reset();
    tlsReady_ = false;
    encryptedInput_.clear();
    plainInput_.clear();
}

// Only with TLS up: marks the context for shutdown, and one more InitializeSecurityContextW
// produces the close_notify token, which is sent and freed. Network errors from that send are
// swallowed; the TLS state and the socket are released afterwards either way.
void Win32Connection::CloseQuietly() noexcept {
    if (tlsReady_ && socket_.Valid()) {
        // close_notify is a courtesy; a peer that is already gone must not turn closing into
        // an error.
        try {
            DWORD shutdownToken = SCHANNEL_SHUTDOWN;
            SecBuffer control{sizeof shutdownToken, SECBUFFER_TOKEN, &shutdownToken};
            SecBufferDesc controlDescription{SECBUFFER_VERSION, 1, &control};
            if (ApplyControlToken(&context_->handle, &controlDescription) == SEC_E_OK) {
                SecBuffer output{0, SECBUFFER_TOKEN, nullptr};
                SecBufferDesc outputDescription{SECBUFFER_VERSION, 1, &output};
                unsigned long contextFlags = 0;
                TimeStamp expiry{};
                InitializeSecurityContextW(&credentials_->handle, &context_->handle, nullptr,
                                           kContextRequest, 0, 0, nullptr, 0, nullptr,
                                           &outputDescription, &contextFlags, &expiry);
                const ContextBuffer token(output.pvBuffer);
                SendToken(output);
            }
        } catch (const NetworkError&) {
        }
    }
    ResetTls();
    socket_.Reset();
}

}  // namespace

// Wraps a connected non-blocking socket in a connection that starts plain.
std::unique_ptr<Connection> MakeConnection(Socket socket, std::string endpoint,
                                           int handshakeTimeoutMilliseconds,
                                           AbortProbe abortRequested) {
    return std::make_unique<Win32Connection>(std::move(socket), std::move(endpoint),
                                             handshakeTimeoutMilliseconds,
                                             std::move(abortRequested));
}

}  // namespace platform::win32
