// Starts smtp_server.py (in this folder) for one test and gives access to what it received.
// Native test builds only. Link the CMake target smtp_test_server to use it from other suites.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"

// The throwaway certificates of make_ca.sh, made once per process. Making them also points
// SSL_CERT_FILE at the test CA, so TLS clients of this process trust it.
struct TestCertificates {
    std::filesystem::path folder;
    std::filesystem::path caFile;

    static const TestCertificates& Get();
    // "--cert ... --key ..." for the server's certificate named "server", "wronghost" or
    // "selfsigned".
    std::vector<std::string> ServerArguments(const std::string& name) const;
};

struct ReceivedMail {
    std::string raw;       // the message as the server received it (after un-dot-stuffing)
    std::string subject;   // decoded
    std::string body;      // decoded, LF line ends
    bool overTls = false;  // the message came inside a TLS session
    std::string authUser;  // login name of the session; empty without login
    std::vector<std::string> envelopeRecipients;  // the RCPT TO addresses the server accepted
};

class SmtpTestServer {
  public:
    // arguments: options of smtp_server.py (see README.md); the port, command log and mail
    // folder are added here. Waits until the server listens; throws std::runtime_error if it
    // does not come up.
    explicit SmtpTestServer(const std::vector<std::string>& arguments = {});
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    int Port() const { return port_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // Lines of the command log: "CONNECT", each command as received (AUTH arguments masked),
    // "CLOSE".
    std::vector<std::string> Commands() const;
    std::vector<ReceivedMail> Mails() const;

  private:
    TempFolder temp_;  // goes after the server has stopped
    std::filesystem::path folder_;
    std::FILE* process_ = nullptr;  // standard input of the server; closing it stops the server
    int port_ = 0;
};
