// TServiceQuarvis::SendMail against the real SMTP test server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "QuarvisServiceUnit.h"
#include "SmtpTestServer.h"
#include "TextConversion.h"

namespace {

// rfind from position 0 matches only at the start, so "MAIL FROM:<a>" counts for "MAIL" but "
// MAIL" does not.
bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

// The defaults make a valid mail, and each test changes only the fields it needs. The subject is
// UTF-8 bytes.
struct Mail {
    std::string from = "Quarvis <quarvis@example.org>";
    std::string to = "admin@example.org";
    std::string subject = "Quarant\xC3\xA4ne ge\xC3\xA4ndert";
    std::string tlsIndex = "0";
};

void Send(TServiceQuarvis& service, const SmtpTestServer& server, const Mail& mail) {
    // The TLS index and the port are passed as text, the way SendMail takes them.
    service.SendMail(mail.from, mail.to, mail.subject, "Neue Datei", "127.0.0.1", mail.tlsIndex,
                     std::to_string(server.Port()), "", "");
}

TEST(SendMailE2eTest, LineBreaksInAddressOrSubjectAreRefusedBeforeAnythingIsSent) {
    SmtpTestServer server;
    TServiceQuarvis service;
    // Each mail puts a line break into one field only: CR LF, LF alone, or CR alone.
    std::vector<Mail> injections(4);
    injections[0].from = "quarvis@example.org\r\nBcc: victim@example.org";
    injections[1].to = "admin@example.org\nRCPT TO:<victim@example.org>";
    injections[2].subject = "Hallo\r\nBcc: victim@example.org";
    injections[3].subject = "Hallo\rX-Injected: 1";
    for (const Mail& mail : injections) {
        EXPECT_ANY_THROW(Send(service, server, mail)) << mail.from << mail.to << mail.subject;
    }
    // Not one of the four may reach the server, and no MAIL or RCPT command may be sent either.
    EXPECT_TRUE(server.Mails().empty());
    EXPECT_FALSE(AnyStartsWith(server.Commands(), "MAIL"));
    EXPECT_FALSE(AnyStartsWith(server.Commands(), "RCPT"));
}

TEST(SendMailE2eTest, InvalidTlsIndexFailsBeforeConnecting) {
    SmtpTestServer server;
    TServiceQuarvis service;
    Mail mail;
    mail.tlsIndex = "";
    // An empty index fails its conversion to a number, and the server never logs a CONNECT.
    EXPECT_THROW(Send(service, server, mail), ConversionError);
    EXPECT_FALSE(AnyStartsWith(server.Commands(), "CONNECT"));
}

TEST(SendMailE2eTest, MailAfterAFailedOneStartsFresh) {
    SmtpTestServer server({"--refuse-recipient", "refused@example.org"});
    TServiceQuarvis service;
    Mail refused;
    refused.to = "refused@example.org";
    refused.subject = "erste";
    // The server refuses this recipient, so the send throws.
    EXPECT_ANY_THROW(Send(service, server, refused));
    Mail second;
    second.subject = "zweite";
    Send(service, server, second);
    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, "zweite");
    // Nothing of the failed mail, not even its recipient, may carry over into the next one.
    EXPECT_EQ(mails[0].raw.find("refused@example.org"), std::string::npos);
}

}  // namespace
