// TCP client connections with optional TLS through SChannel, for the SMTP client.
//
// The socket is non-blocking for its whole life and every wait goes through select() with the
// time left, so the connect and read timeouts hold in every phase, TLS handshake included.
// SChannel only transforms bytes (InitializeSecurityContextW, EncryptMessage, DecryptMessage);
// the socket I/O stays ours. Besides SChannel's own validation the server certificate is checked
// once more explicitly (chain to a trusted root, server authentication, host name), because not
// every SChannel (Wine's among them) validates during the handshake, and because the chain
// policy gives a precise reason for a rejection.
#include "platform/net.h"

// winsock2.h before windows.h, which would otherwise pull in the old winsock.h
#include <winsock2.h>
#include <ws2tcpip.h>
// the rest after windows.h
#include <windows.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <sspi.h>
#include <wincrypt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "win32_support.h"

namespace platform {
namespace {

// A peer that stops reading for this long while we send is treated as gone. Our writes are a
// few kilobytes at most, so only a dead or hostile server ever gets near this.
constexpr int kWriteStallMilliseconds = 10000;

std::string Endpoint(const std::string& host, std::uint16_t port) {
    return host + ":" + std::to_string(port);
}

std::string HexCode(unsigned long code) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%08lX", code);
    return text.data();
}

struct SecurityErrorDescription {
    long code;
    const char* text;
};

// The reasons a user can act on, in words; anything else gets the system's own text.
const SecurityErrorDescription kSecurityErrors[] = {
    {SEC_E_UNTRUSTED_ROOT,
     "Die Zertifikatskette endet nicht bei einer vertrauenswürdigen Stammzertifizierungsstelle"},
    {CERT_E_UNTRUSTEDROOT,
     "Die Zertifikatskette endet nicht bei einer vertrauenswürdigen Stammzertifizierungsstelle"},
    {SEC_E_WRONG_PRINCIPAL, "Der Name im Zertifikat passt nicht zum Servernamen"},
    {CERT_E_CN_NO_MATCH, "Der Name im Zertifikat passt nicht zum Servernamen"},
    {SEC_E_CERT_EXPIRED, "Das Zertifikat ist abgelaufen oder noch nicht gültig"},
    {CERT_E_EXPIRED, "Das Zertifikat ist abgelaufen oder noch nicht gültig"},
    {CERT_E_WRONG_USAGE, "Das Zertifikat ist nicht für die Serverauthentifizierung ausgestellt"},
    {CERT_E_CHAINING, "Die Zertifikatskette konnte nicht gebildet werden"},
    {CERT_E_REVOKED, "Das Zertifikat wurde widerrufen"},
    {SEC_E_ALGORITHM_MISMATCH, "Client und Server haben kein gemeinsames TLS-Verfahren"},
    {SEC_E_ILLEGAL_MESSAGE, "Der Server hat eine ungültige TLS-Nachricht gesendet"},
};

bool IsCertificateRejection(long status) {
    return status == SEC_E_UNTRUSTED_ROOT || status == SEC_E_WRONG_PRINCIPAL ||
           status == SEC_E_CERT_EXPIRED || status == SEC_E_CERT_UNKNOWN ||
           (static_cast<unsigned long>(status) & 0xFFFF0000ul) == 0x800B0000ul;  // CERT_E_*
}

// The reason for a SECURITY_STATUS or certificate error, with the code for the record.
std::string SecurityErrorText(long status) {
    const unsigned long code = static_cast<unsigned long>(status);
    std::string text;
    for (const SecurityErrorDescription& known : kSecurityErrors) {
        if (known.code == status)
            text = known.text;
    }
    if (text.empty())
        text = SystemErrorText(static_cast<int>(code));
    return text + " (" + HexCode(code) + ")";
}

class WinsockLibrary {
  public:
    WinsockLibrary() { started_ = WSAStartup(MAKEWORD(2, 2), &data_) == 0; }
    WinsockLibrary(const WinsockLibrary&) = delete;
    WinsockLibrary& operator=(const WinsockLibrary&) = delete;
    ~WinsockLibrary() {
        if (started_)
            WSACleanup();
    }
    bool Started() const { return started_; }

  private:
    WSADATA data_{};
    bool started_ = false;
};

void EnsureWinsock() {
    static WinsockLibrary library;  // once per process, thread-safe since C++11
    if (!library.Started())
        throw NetworkError("Windows Sockets konnten nicht gestartet werden.");
}

class Socket {
  public:
    explicit Socket(SOCKET socket = INVALID_SOCKET) : socket_(socket) {}
    Socket(Socket&& other) noexcept : socket_(std::exchange(other.socket_, INVALID_SOCKET)) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            Reset();
            socket_ = std::exchange(other.socket_, INVALID_SOCKET);
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { Reset(); }

    SOCKET Get() const { return socket_; }
    bool Valid() const { return socket_ != INVALID_SOCKET; }
    void Reset() {
        if (socket_ != INVALID_SOCKET) {
            closesocket(socket_);
            socket_ = INVALID_SOCKET;
        }
    }

  private:
    SOCKET socket_;
};

struct AddressInfoDeleter {
    void operator()(ADDRINFOW* info) const { FreeAddrInfoW(info); }
};

class Deadline {
  public:
    explicit Deadline(int milliseconds)
        : end_(GetTickCount64() + static_cast<ULONGLONG>(std::max(milliseconds, 0))) {}
    int Remaining() const {
        const ULONGLONG now = GetTickCount64();
        return now >= end_ ? 0 : static_cast<int>(end_ - now);
    }

  private:
    ULONGLONG end_;
};

enum class WaitFor { Read, Write };

// Waits until the socket can be read or written, or has failed; false on timeout. The wait goes
// in slices so that the abort probe is asked often enough for a stop to end it within a second.
bool Wait(SOCKET socket, WaitFor what, const Deadline& deadline, const AbortProbe& abort) {
    for (;;) {
        // fd_set is filled by hand: the FD_SET macro does not pass our warning flags.
        fd_set ready{};
        ready.fd_count = 1;
        ready.fd_array[0] = socket;
        fd_set failed = ready;
        const int remaining = deadline.Remaining();
        const int slice = abort ? std::min(remaining, kAbortProbeMilliseconds) : remaining;
        timeval timeout{slice / 1000, (slice % 1000) * 1000};
        const int result = select(0, what == WaitFor::Read ? &ready : nullptr,
                                  what == WaitFor::Write ? &ready : nullptr, &failed, &timeout);
        if (result == SOCKET_ERROR) {
            throw NetworkError("Fehler beim Warten auf die Verbindung: " +
                               SystemErrorText(WSAGetLastError()));
        }
        if (result > 0) {
            return true;
        }
        if (abort && abort()) {
            throw NetworkAborted("Warten auf die Verbindung abgebrochen: der Dienst wird beendet.");
        }
        if (slice == remaining) {
            return false;
        }
    }
}

// Credentials and contexts are both SecHandles, each with its own release function.
template <typename Release>
struct SspiHandle {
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

struct CertificateFreer {
    void operator()(PCCERT_CONTEXT certificate) const { CertFreeCertificateContext(certificate); }
};
struct ChainFreer {
    void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};

constexpr char kTlsAlertRecord = 0x15;
constexpr DWORD kIgnoreCertificateName = 0x00001000;  // SECURITY_FLAG_IGNORE_CERT_CN_INVALID

constexpr DWORD kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                  ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                  ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

// The binary form of an IPv4 or IPv6 literal; empty for a host name.
std::vector<BYTE> IpAddressBytes(const std::string& host) {
    const std::wstring wide = win32::Wide(host);
    in6_addr version6{};
    if (InetPtonW(AF_INET6, wide.c_str(), &version6) == 1) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&version6);
        return std::vector<BYTE>(bytes, bytes + sizeof version6);
    }
    in_addr version4{};
    if (InetPtonW(AF_INET, wide.c_str(), &version4) == 1) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&version4);
        return std::vector<BYTE>(bytes, bytes + sizeof version4);
    }
    return {};
}

// True when the certificate's subject alternative names hold this address.
bool CertificateNamesAddress(PCCERT_CONTEXT certificate, const std::vector<BYTE>& address) {
    const CERT_INFO& information = *certificate->pCertInfo;
    const CERT_EXTENSION* extension =
        CertFindExtension(szOID_SUBJECT_ALT_NAME2, information.cExtension, information.rgExtension);
    if (extension == nullptr)
        return false;
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                             extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names,
                             &size)) {
        return false;
    }
    const std::unique_ptr<CERT_ALT_NAME_INFO, LocalFreer> owned(names);
    for (DWORD index = 0; index < names->cAltEntry; ++index) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[index];
        if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
            entry.IPAddress.cbData == address.size() &&
            std::memcmp(entry.IPAddress.pbData, address.data(), address.size()) == 0) {
            return true;
        }
    }
    return false;
}

class Win32Connection final : public Connection {
  public:
    Win32Connection(Socket socket, std::string endpoint, int handshakeTimeoutMilliseconds,
                    AbortProbe abortRequested)
        : socket_(std::move(socket)),
          endpoint_(std::move(endpoint)),
          handshakeTimeoutMilliseconds_(handshakeTimeoutMilliseconds),
          abortRequested_(std::move(abortRequested)) {}
    ~Win32Connection() override { CloseQuietly(); }

    void StartTls(const std::string& serverName) override;
    bool IsTls() const override { return tlsReady_; }
    void Write(std::string_view bytes) override;
    std::string Read(int timeoutMilliseconds) override;
    void Close() override { CloseQuietly(); }

  private:
    void EnsureOpen() const {
        if (!socket_.Valid()) {
            throw NetworkError("Die Verbindung zu " + endpoint_ + " ist geschlossen.");
        }
    }
    void SendRaw(std::string_view bytes);
    // Appends what the socket delivers before the deadline; throws on timeout and peer close.
    void ReceiveRaw(std::string& into, const Deadline& deadline);
    void Handshake(const std::string& serverName, const Deadline& deadline);
    void SendToken(const SecBuffer& token);
    void VerifyServerCertificate(const std::string& serverName);
    void ResetTls() noexcept;
    void CloseQuietly() noexcept;

    Socket socket_;
    std::string endpoint_;
    int handshakeTimeoutMilliseconds_;
    AbortProbe abortRequested_;
    std::unique_ptr<CredentialsHandle> credentials_;
    std::unique_ptr<SecurityContext> context_;
    SecPkgContext_StreamSizes sizes_{};
    bool tlsReady_ = false;
    std::string encryptedInput_;  // received from the server, not yet decrypted
    std::string plainInput_;      // decrypted, not yet handed out
};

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
            throw NetworkError("Senden an " + endpoint_ +
                               " fehlgeschlagen: " + SystemErrorText(error));
        }
        if (!Wait(socket_.Get(), WaitFor::Write, Deadline(kWriteStallMilliseconds),
                  abortRequested_)) {
            throw NetworkTimeout("Zeitüberschreitung beim Senden an " + endpoint_);
        }
    }
}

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
            throw NetworkError("Der Server " + endpoint_ + " hat die Verbindung geschlossen.");
        }
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            throw NetworkError("Empfangen von " + endpoint_ +
                               " fehlgeschlagen: " + SystemErrorText(error));
        }
        if (!Wait(socket_.Get(), WaitFor::Read, deadline, abortRequested_)) {
            throw NetworkTimeout("Zeitüberschreitung beim Warten auf Daten von " + endpoint_);
        }
    }
}

void Win32Connection::SendToken(const SecBuffer& token) {
    if (token.cbBuffer > 0 && token.pvBuffer != nullptr) {
        SendRaw(std::string_view(static_cast<const char*>(token.pvBuffer), token.cbBuffer));
    }
}

void Win32Connection::StartTls(const std::string& serverName) {
    EnsureOpen();
    if (tlsReady_) {
        throw TlsError("Die Verbindung zu " + endpoint_ + " ist bereits verschlüsselt.");
    }
    if (serverName.empty())
        throw TlsError("Ungültiger Servername für TLS: " + serverName);

    SCHANNEL_CRED settings{};
    settings.dwVersion = SCHANNEL_CRED_VERSION;
    settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    // SChannel validates the chain and the name itself, except for an address: not every
    // SChannel matches addresses against the certificate, so that check is all ours
    // (VerifyServerCertificate). No client certificate is ever offered.
    const bool serverIsAddress = !IpAddressBytes(serverName).empty();
    settings.dwFlags =
        (serverIsAddress ? SCH_CRED_MANUAL_CRED_VALIDATION : SCH_CRED_AUTO_CRED_VALIDATION) |
        SCH_CRED_NO_DEFAULT_CREDS;
    credentials_ = std::make_unique<CredentialsHandle>();
    std::wstring package = UNISP_NAME_W;
    TimeStamp expiry{};
    const SECURITY_STATUS acquired =
        AcquireCredentialsHandleW(nullptr, package.data(), SECPKG_CRED_OUTBOUND, nullptr, &settings,
                                  nullptr, nullptr, &credentials_->handle, &expiry);
    if (acquired != SEC_E_OK) {
        credentials_.reset();
        throw TlsError("TLS konnte nicht eingerichtet werden: " + SecurityErrorText(acquired));
    }
    credentials_->valid = true;

    const Deadline deadline(handshakeTimeoutMilliseconds_);
    try {
        Handshake(serverName, deadline);
        VerifyServerCertificate(serverName);
        const SECURITY_STATUS queried =
            QueryContextAttributesW(&context_->handle, SECPKG_ATTR_STREAM_SIZES, &sizes_);
        if (queried != SEC_E_OK) {
            throw TlsError("TLS konnte nicht eingerichtet werden: " + SecurityErrorText(queried));
        }
    } catch (const TlsError&) {
        ResetTls();
        throw;
    } catch (const NetworkAborted&) {
        ResetTls();
        throw;
    } catch (const NetworkTimeout&) {
        ResetTls();
        throw NetworkTimeout("Zeitüberschreitung beim TLS-Handshake mit " + endpoint_);
    } catch (const NetworkError& error) {
        ResetTls();
        throw TlsError("TLS-Handshake mit " + endpoint_ + " fehlgeschlagen: " + error.what());
    }
    tlsReady_ = true;
}

void Win32Connection::Handshake(const std::string& serverName, const Deadline& deadline) {
    context_ = std::make_unique<SecurityContext>();
    // The name also goes out as SNI, which must not carry an address.
    std::wstring target = IpAddressBytes(serverName).empty() ? win32::Wide(serverName) : L"";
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
        if (first && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK)) {
            context_->valid = true;
        }
        first = false;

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
                input.erase(0, input.size() - inputBuffers[1].cbBuffer);
            } else {
                input.clear();
            }
            if (status == SEC_E_OK) {
                encryptedInput_ = std::move(input);
                return;
            }
            if (input.empty())
                ReceiveRaw(input, deadline);
            continue;
        }
        if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
            continue;  // the server asked for a client certificate: go on without one
        }
        if (IsCertificateRejection(status)) {
            throw TlsError("Das TLS-Zertifikat von " + serverName +
                           " wurde nicht akzeptiert: " + SecurityErrorText(status));
        }
        throw TlsError("TLS-Handshake mit " + endpoint_ +
                       " fehlgeschlagen: " + SecurityErrorText(status));
    }
}

void Win32Connection::VerifyServerCertificate(const std::string& serverName) {
    PCCERT_CONTEXT received = nullptr;
    const SECURITY_STATUS queried =
        QueryContextAttributesW(&context_->handle, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &received);
    const std::unique_ptr<const CERT_CONTEXT, CertificateFreer> certificate(received);
    if (queried != SEC_E_OK || !certificate) {
        throw TlsError("Der Server " + endpoint_ +
                       " hat kein TLS-Zertifikat gesendet: " + SecurityErrorText(queried));
    }
    const std::string rejected =
        "Das TLS-Zertifikat von " + serverName + " wurde nicht akzeptiert: ";

    char serverAuthentication[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverAuthentication};
    CERT_CHAIN_PARA chainParameters{};
    chainParameters.cbSize = sizeof chainParameters;
    chainParameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    chainParameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainParameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT built = nullptr;
    const bool chainBuilt =
        CertGetCertificateChain(nullptr, certificate.get(), nullptr, certificate->hCertStore,
                                &chainParameters, 0, nullptr, &built) != 0;
    const std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer> chain(built);
    if (!chainBuilt) {
        throw TlsError(rejected + SecurityErrorText(static_cast<long>(GetLastError())));
    }

    const std::vector<BYTE> address = IpAddressBytes(serverName);
    std::wstring name = win32::Wide(serverName);
    HTTPSPolicyCallbackData sslPolicy{};
    sslPolicy.cbStruct = sizeof sslPolicy;
    sslPolicy.dwAuthType = AUTHTYPE_SERVER;
    if (address.empty()) {
        sslPolicy.pwszServerName = name.data();
    } else {
        sslPolicy.fdwChecks = kIgnoreCertificateName;  // the address is matched below
    }
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &sslPolicy;
    CERT_CHAIN_POLICY_STATUS policyStatus{};
    policyStatus.cbSize = sizeof policyStatus;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy,
                                          &policyStatus)) {
        throw TlsError(rejected + SecurityErrorText(static_cast<long>(GetLastError())));
    }
    if (policyStatus.dwError != 0) {
        throw TlsError(rejected + SecurityErrorText(static_cast<long>(policyStatus.dwError)));
    }
    if (!address.empty() && !CertificateNamesAddress(certificate.get(), address)) {
        throw TlsError(rejected + SecurityErrorText(CERT_E_CN_NO_MATCH));
    }
}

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
            throw TlsError("Senden über TLS an " + endpoint_ +
                           " fehlgeschlagen: " + SecurityErrorText(status));
        }
        SendRaw(std::string_view(record.data(),
                                 buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer));
        bytes.remove_prefix(chunk);
    }
}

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
        SecBuffer buffers[4] = {};
        buffers[0] = {static_cast<unsigned long>(encryptedInput_.size()), SECBUFFER_DATA,
                      encryptedInput_.data()};
        buffers[1].BufferType = buffers[2].BufferType = buffers[3].BufferType = SECBUFFER_EMPTY;
        SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = DecryptMessage(&context_->handle, &description, 0, nullptr);
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            ReceiveRaw(encryptedInput_, deadline);
            continue;
        }
        if (status == SEC_I_CONTEXT_EXPIRED || (status == SEC_E_OK && alertRecord)) {
            throw NetworkError("Der Server " + endpoint_ + " hat die Verbindung geschlossen.");
        }
        if (status != SEC_E_OK) {
            throw TlsError("Empfangen über TLS von " + endpoint_ +
                           " fehlgeschlagen: " + SecurityErrorText(status));
        }
        // Decryption happens in place: take the plain text out before the extra bytes move.
        std::string extra;
        for (const SecBuffer& buffer : buffers) {
            if (buffer.BufferType == SECBUFFER_DATA && buffer.cbBuffer > 0) {
                plainInput_.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
            } else if (buffer.BufferType == SECBUFFER_EXTRA && buffer.cbBuffer > 0) {
                extra.assign(encryptedInput_.data() + encryptedInput_.size() - buffer.cbBuffer,
                             buffer.cbBuffer);
            }
        }
        encryptedInput_ = std::move(extra);
    }
    return std::exchange(plainInput_, std::string());
}

void Win32Connection::ResetTls() noexcept {
    context_.reset();
    credentials_.reset();
    tlsReady_ = false;
    encryptedInput_.clear();
    plainInput_.clear();
}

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

// Tries one resolved address; returns an open socket, or an invalid one with lastError set.
Socket TryConnect(const ADDRINFOW& address, const Deadline& deadline, const AbortProbe& abort,
                  int& lastError, bool& timedOut) {
    Socket socket(::socket(address.ai_family, address.ai_socktype, address.ai_protocol));
    if (!socket.Valid()) {
        lastError = WSAGetLastError();
        return Socket();
    }
    u_long nonBlocking = 1;
    if (ioctlsocket(socket.Get(), static_cast<long>(FIONBIO), &nonBlocking) != 0) {
        lastError = WSAGetLastError();
        return Socket();
    }
    if (connect(socket.Get(), address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) {
        return socket;
    }
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) {
        lastError = error;
        return Socket();
    }
    if (!Wait(socket.Get(), WaitFor::Write, deadline, abort)) {
        timedOut = true;
        return Socket();
    }
    int socketError = 0;
    int length = sizeof socketError;
    if (getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&socketError),
                   &length) != 0) {
        socketError = WSAGetLastError();
    }
    if (socketError != 0) {
        lastError = socketError;
        return Socket();
    }
    return socket;
}

}  // namespace

std::unique_ptr<Connection> ConnectTcp(const std::string& host, std::uint16_t port,
                                       int timeoutMilliseconds, AbortProbe abortRequested) {
    EnsureWinsock();
    const std::string endpoint = Endpoint(host, port);
    const Deadline deadline(timeoutMilliseconds);

    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    const int resolveResult =
        GetAddrInfoW(win32::Wide(host).c_str(), std::to_wstring(port).c_str(), &hints, &found);
    std::unique_ptr<ADDRINFOW, AddressInfoDeleter> addresses(found);
    if (resolveResult != 0 || host.empty()) {
        throw NetworkError("Der Hostname " + host +
                           " konnte nicht aufgelöst werden: " + SystemErrorText(resolveResult));
    }

    int lastError = 0;
    bool timedOut = false;
    for (const ADDRINFOW* address = addresses.get(); address != nullptr;
         address = address->ai_next) {
        Socket socket = TryConnect(*address, deadline, abortRequested, lastError, timedOut);
        if (socket.Valid()) {
            return std::make_unique<Win32Connection>(
                std::move(socket), endpoint, timeoutMilliseconds, std::move(abortRequested));
        }
        if (timedOut)
            break;
    }
    if (timedOut)
        throw NetworkTimeout("Zeitüberschreitung beim Verbinden mit " + endpoint);
    throw NetworkError("Verbindung mit " + endpoint +
                       " fehlgeschlagen: " + SystemErrorText(lastError));
}

std::string LocalHostName() {
    DWORD length = 0;
    GetComputerNameExW(ComputerNameDnsHostname, nullptr, &length);
    if (length == 0)
        return "localhost";
    std::wstring name(length, L'\0');
    if (!GetComputerNameExW(ComputerNameDnsHostname, name.data(), &length) || length == 0) {
        return "localhost";
    }
    name.resize(length);
    return win32::Narrow(name);
}

}  // namespace platform
