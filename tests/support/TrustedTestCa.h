// The throwaway test CA (smtp/make_ca.sh) in the machine's trusted roots (LOCAL_MACHINE\ROOT),
// as an installer or an administrator puts a company CA there. Windows test programs only.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <wincrypt.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"

namespace test_ca {

inline std::vector<BYTE> DerOfPemFile(const std::string& pemFile) {
    const std::string pem = platform::ReadFileBytes(pemFile);
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                              CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
        throw std::runtime_error("CA file is not PEM: " + pemFile);
    }
    std::vector<BYTE> der(size);
    CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                         der.data(), &size, nullptr, nullptr);
    return der;
}

inline HCERTSTORE OpenMachineRoot() {
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
    if (store == nullptr) {
        throw std::runtime_error("cannot open the ROOT store: " +
                                 platform::SystemErrorText(static_cast<int>(GetLastError())));
    }
    return store;
}

// Adds the CA; the context returned (to be given to Remove) stays valid until then.
inline PCCERT_CONTEXT Add(HCERTSTORE store, const std::string& pemFile) {
    const std::vector<BYTE> der = DerOfPemFile(pemFile);
    PCCERT_CONTEXT added = nullptr;
    if (!CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(),
                                          static_cast<DWORD>(der.size()),
                                          CERT_STORE_ADD_REPLACE_EXISTING, &added)) {
        throw std::runtime_error("cannot add the test CA to the ROOT store: " +
                                 platform::SystemErrorText(static_cast<int>(GetLastError())));
    }
    return added;
}

// Takes the CA of pemFile out of the store again, if it is there.
inline void Remove(HCERTSTORE store, const std::string& pemFile) {
    const std::vector<BYTE> der = DerOfPemFile(pemFile);
    PCCERT_CONTEXT wanted =
        CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
    if (wanted == nullptr) {
        return;
    }
    if (PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                          CERT_FIND_EXISTING, wanted, nullptr)) {
        CertDeleteCertificateFromStore(found);  // frees the context
    }
    CertFreeCertificateContext(wanted);
}

}  // namespace test_ca

// The CA trusted for the life of the object.
class TrustedTestCa {
  public:
    explicit TrustedTestCa(const std::string& pemFile) : store_(test_ca::OpenMachineRoot()) {
        try {
            added_ = test_ca::Add(store_, pemFile);
        } catch (...) {
            CertCloseStore(store_, 0);
            throw;
        }
    }
    TrustedTestCa(const TrustedTestCa&) = delete;
    TrustedTestCa& operator=(const TrustedTestCa&) = delete;
    ~TrustedTestCa() {
        CertDeleteCertificateFromStore(added_);  // frees the context
        CertCloseStore(store_, 0);
    }

  private:
    HCERTSTORE store_;
    PCCERT_CONTEXT added_ = nullptr;
};
