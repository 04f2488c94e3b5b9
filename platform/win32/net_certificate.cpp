// The server certificate, checked once more after SChannel's handshake: not every SChannel
// (Wine's among them) validates during the handshake, not every one matches an address against
// the certificate, and the chain policy gives a precise reason for a rejection.
#include "net_support.h"

#include <schannel.h>
#include <wincrypt.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "../portable/endpoint.h"
#include "platform/files.h"
#include "win32_support.h"

namespace platform::win32 {
namespace {

// Set in fdwChecks only when the server is an address, so the SSL policy skips its name check.
constexpr DWORD kIgnoreCertificateName = 0x00001000;  // SECURITY_FLAG_IGNORE_CERT_CN_INVALID

// Formats a status as 0x and eight upper-case hex digits; for example, 0x1F gives 0x0000001F. The
// 16-byte buffer holds those 10 characters and the terminator.
std::string HexCode(unsigned long code) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%08lX", code);
    return text.data();
}

// Maps a status to a rejection reason. The handshake reports SEC_E_* codes and the chain policy
// reports CERT_E_* codes, so one reason can appear under both.
struct SecurityErrorDescription {
    long code;
    TlsRejection reason;
};

// The reasons a user can act on, in words; anything else gets the system's own text.
const SecurityErrorDescription kSecurityErrors[] = {
    {SEC_E_UNTRUSTED_ROOT, TlsRejection::UntrustedRoot},
    {CERT_E_UNTRUSTEDROOT, TlsRejection::UntrustedRoot},
    {SEC_E_WRONG_PRINCIPAL, TlsRejection::NameMismatch},
    {CERT_E_CN_NO_MATCH, TlsRejection::NameMismatch},
    {SEC_E_CERT_EXPIRED, TlsRejection::Expired},
    {CERT_E_EXPIRED, TlsRejection::Expired},
    {CERT_E_WRONG_USAGE, TlsRejection::WrongUsage},
    {CERT_E_CHAINING, TlsRejection::NoChain},
    {CERT_E_REVOKED, TlsRejection::Revoked},
    {SEC_E_ALGORITHM_MISMATCH, TlsRejection::NoCommonProtocol},
    {SEC_E_ILLEGAL_MESSAGE, TlsRejection::IllegalMessage},
};

// Deleters for unique_ptr, each matching how its object was allocated: the remote certificate, the
// built chain, and the LocalAlloc'd output of CryptDecodeObjectEx with CRYPT_DECODE_ALLOC_FLAG.
struct CertificateFreer {
    void operator()(PCCERT_CONTEXT certificate) const { CertFreeCertificateContext(certificate); }
};
struct ChainFreer {
    void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};
struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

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
    // Only IP-address entries of equal length are compared byte for byte, so a DNS name never
    // matches and a 4-byte address never matches a 16-byte entry.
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

}  // namespace

std::vector<BYTE> IpAddressBytes(const std::string& host) {
    const std::wstring wide = Wide(host);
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

// Separates certificate problems from other handshake failures: four SSPI statuses, plus every
// status whose high 16 bits are 0x800B. For example, 0x800B0123 masked with 0xFFFF0000 gives
// 0x800B0000.
bool IsCertificateRejection(long status) {
    return status == SEC_E_UNTRUSTED_ROOT || status == SEC_E_WRONG_PRINCIPAL ||
           status == SEC_E_CERT_EXPIRED || status == SEC_E_CERT_UNKNOWN ||
           (static_cast<unsigned long>(status) & 0xFFFF0000ul) == 0x800B0000ul;  // CERT_E_*
}

TlsError SecurityFailure(NetAttempt attempt, const std::string& subject, long status) {
    const unsigned long code = static_cast<unsigned long>(status);
    TlsRejection reason = TlsRejection::None;
    // Linear search of the table. A status not in it leaves None, and the error then carries only
    // the system text and hex code.
    for (const SecurityErrorDescription& known : kSecurityErrors) {
        if (known.code == status)
            reason = known.reason;
    }
    return TlsError(
        attempt,
        NetFacts(subject, status, SystemErrorText(static_cast<int>(code)), {HexCode(code)}),
        reason);
}

void VerifyServerCertificate(CtxtHandle& context, const std::string& serverName,
                             const std::string& endpoint) {
    PCCERT_CONTEXT received = nullptr;
    const SECURITY_STATUS queried =
        QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &received);
    // Owned before the check, so a certificate returned alongside a failing status is still freed;
    // a null pointer is skipped.
    const std::unique_ptr<const CERT_CONTEXT, CertificateFreer> certificate(received);
    if (queried != SEC_E_OK || !certificate) {
        throw SecurityFailure(NetAttempt::ReceiveCertificate, endpoint, queried);
    }
    // Verification failures name the server name, while the receive failure above names the
    // endpoint.
    const auto rejected = [&serverName](long reason) {
        return SecurityFailure(NetAttempt::VerifyCertificate, serverName, reason);
    };

    char serverAuthentication[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverAuthentication};
    CERT_CHAIN_PARA chainParameters{};
    chainParameters.cbSize = sizeof chainParameters;
    chainParameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    chainParameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainParameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT built = nullptr;
    // The certificate's own store is passed as an extra store, so intermediates the server sent
    // with it can complete the chain.
    const bool chainBuilt =
        CertGetCertificateChain(nullptr, certificate.get(), nullptr, certificate->hCertStore,
                                &chainParameters, 0, nullptr, &built) != 0;
    const std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer> chain(built);
    if (!chainBuilt) {
        throw rejected(static_cast<long>(GetLastError()));
    }

    const std::vector<BYTE> address = IpAddressBytes(serverName);
    std::wstring name = Wide(serverName);
    HTTPSPolicyCallbackData sslPolicy{};
    sslPolicy.cbStruct = sizeof sslPolicy;
    sslPolicy.dwAuthType = AUTHTYPE_SERVER;
    // For a name, the SSL policy checks it against the certificate. For an address, that check is
    // switched off and the address bytes are compared after the policy.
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
        throw rejected(static_cast<long>(GetLastError()));
    }
    // The call can succeed while the policy still rejects the chain; the reason is then in
    // dwError.
    if (policyStatus.dwError != 0) {
        throw rejected(static_cast<long>(policyStatus.dwError));
    }
    if (!address.empty() && !CertificateNamesAddress(certificate.get(), address)) {
        // An address mismatch is reported with a code the table maps to NameMismatch, the same
        // reason a wrong host name gets.
        throw rejected(CERT_E_CN_NO_MATCH);
    }
}

}  // namespace platform::win32
