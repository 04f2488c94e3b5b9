// Puts the throwaway test CA into the machine's trusted roots, or takes it out again, for the
// suites whose programs under test verify certificates through the system (WinHTTP):
//   TrustTestCa.exe add|remove CA.pem
#include <cstdio>
#include <cstring>
#include <exception>

#include "TrustedTestCa.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "add") != 0 && std::strcmp(argv[1], "remove") != 0)) {
        std::fprintf(stderr, "usage: TrustTestCa add|remove CA.pem\n");
        return 2;
    }
    try {
        HCERTSTORE store = test_ca::OpenMachineRoot();
        if (std::strcmp(argv[1], "add") == 0) {
            CertFreeCertificateContext(test_ca::Add(store, argv[2]));
        } else {
            test_ca::Remove(store, argv[2]);
        }
        CertCloseStore(store, 0);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TrustTestCa: %s\n", error.what());
        return 1;
    }
    return 0;
}
