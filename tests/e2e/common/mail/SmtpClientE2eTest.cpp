// SmtpClient against a real SMTP server (smtp_server.py) on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "SmtpTestServer.h"
#include "TempFolder.h"
#include "mail/SendOneMail.h"
#include "mail/SmtpClient.h"

namespace {

using Arguments = std::vector<std::string>;

// Names the instances of a table-driven test after the `name` of their case.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& instance) const {
        // Each case's name must be unique and hold only letters, digits and underscores, as gtest
        // requires of parameter names.
        return instance.param.name;
    }
};

// first is taken by value, so appending never changes the caller's vector.
Arguments Concat(Arguments first, const Arguments& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Server options for a TLS mode followed by the certificate arguments. "server" is the default;
// the certificate tests pass other names to get certificates that fail verification.
Arguments TlsServer(const std::string& tlsMode, const std::string& certificate = "server") {
    return Concat({"--tls", tlsMode}, TestCertificates::Get().ServerArguments(certificate));
}

// Only host, port and TLS mode are set. Everything else keeps the SmtpSettings defaults, such as
// an empty user name and the default grace and timeouts.
SmtpSettings SettingsFor(const SmtpTestServer& server, TlsMode mode = TlsMode::None,
                         const std::string& host = "127.0.0.1") {
    SmtpSettings settings;
    settings.host = host;
    settings.port = server.Port();
    settings.tlsMode = mode;
    return settings;
}

// The umlauts in the subject check that non-ASCII header text survives encoding on the way out and
// decoding at the server.
MailMessage SimpleMessage(const std::string& to = "admin@example.org") {
    return {"Quarvis <quarvis@example.org>", to, "Quarantäne geändert", "Neue Datei\n"};
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// rfind(prefix, 0) can only match at position 0, so this is a starts-with test.
bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

// Index of the first line equal to `line` at or after `from`; lines.size() when absent.
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line,
                    std::size_t from = 0) {
    // from must not exceed lines.size(). For example, lines {"A", "RSET", "B", "RSET"} searched
    // for "RSET" from 2 gives 3.
    auto found = std::find(lines.begin() + static_cast<long>(from), lines.end(), line);
    // When the line is absent, found is end() and the result is lines.size().
    return static_cast<std::size_t>(found - lines.begin());
}

// Records every event the client raises.
struct EventLog {
    std::vector<std::string> statusTexts;
    int connected = 0;
    int disconnected = 0;
    int work = 0;
    int tlsNotAvailable = 0;
    std::vector<std::pair<std::string, int>> failedRecipients;

    // The lambdas capture this, so the log must outlive the client that holds the events; the
    // tests declare the log before the client.
    SmtpEvents Events() {
        SmtpEvents events;
        events.onStatus = [this](const std::string& text) { statusTexts.push_back(text); };
        events.onConnected = [this] { ++connected; };
        events.onDisconnected = [this] { ++disconnected; };
        events.onWork = [this] { ++work; };
        events.onTlsNotAvailable = [this] { ++tlsNotAvailable; };
        // Only the reply code is kept, not its text.
        events.onFailedRecipient = [this](const std::string& address, const SmtpReply& reply) {
            failedRecipients.emplace_back(address, reply.code);
        };
        return events;
    }
};

// Connect, send and disconnect as the programs do: disconnecting also after a failed send.
SmtpReply SendOnce(SmtpClient& client, const SmtpSettings& settings, const MailMessage& message) {
    // Connect sits outside the try, so a failed connect throws without a Disconnect call.
    client.Connect(settings);
    try {
        SmtpReply reply = client.Send(message);
        client.Disconnect();
        return reply;
    } catch (...) {
        // The bare rethrow keeps the original exception type, which the tests check.
        client.Disconnect();
        throw;
    }
}

TEST(SmtpClientE2e, PlainMailArrivesWithEnvelopeHeadersAndEvents) {
    SmtpTestServer server;
    EventLog log;
    SmtpClient client(log.Events());

    // The default settings send plain SMTP without login, which the missing AUTH and STARTTLS
    // commands below confirm.
    SmtpReply reply = SendOnce(client, SettingsFor(server), SimpleMessage());

    EXPECT_EQ(reply.code, 250);
    EXPECT_NE(reply.Text().find("Ok: queued"), std::string::npos);
    EXPECT_FALSE(client.Connected());

    const auto commands = server.Commands();
    // A missing RSET gives commands.size(), which fails the EXPECT_LT below; so the check also
    // proves that RSET was sent.
    const std::size_t reset = IndexOf(commands, "RSET");
    const std::size_t mailFrom = IndexOf(commands, "MAIL FROM:<quarvis@example.org>");
    // ASSERT stops the test when MAIL FROM is missing, because the next check compares against its
    // index.
    ASSERT_LT(mailFrom, commands.size());
    EXPECT_LT(reset, mailFrom) << "RSET goes before MAIL FROM";
    EXPECT_TRUE(Contains(commands, "RCPT TO:<admin@example.org>"));
    EXPECT_TRUE(Contains(commands, "QUIT"));
    EXPECT_FALSE(AnyStartsWith(commands, "AUTH"));
    EXPECT_FALSE(Contains(commands, "STARTTLS"));

    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // Header lines in the raw message end with CRLF.
    EXPECT_NE(mails[0].raw.find("From: Quarvis <quarvis@example.org>\r\n"), std::string::npos);
    EXPECT_NE(mails[0].raw.find("To: admin@example.org\r\n"), std::string::npos);
    EXPECT_EQ(mails[0].subject, "Quarantäne geändert");
    EXPECT_EQ(mails[0].body, "Neue Datei\n");

    EXPECT_EQ(log.connected, 1);
    EXPECT_EQ(log.disconnected, 1);
    // work counts progress events, and any positive number passes.
    EXPECT_GT(log.work, 0);
    ASSERT_FALSE(log.statusTexts.empty());
    // The final status comes from the disconnect.
    EXPECT_EQ(log.statusTexts.back(), "Verbindung getrennt.");
    EXPECT_TRUE(Contains(log.statusTexts, "Verbunden."));
}

// One row gives the server's TLS option, the client mode and host, whether the mail goes out, and
// whether the TLS-not-available event must fire.
struct TlsCase {
    const char* name;
    const char* serverTls;  // smtp_server.py --tls
    TlsMode clientMode;
    const char* host;
    bool sends;
    bool tlsNotAvailableEvent;
};

class SmtpClientTlsModes : public testing::TestWithParam<TlsCase> {};

TEST_P(SmtpClientTlsModes, NegotiatesAsTheModeSays) {
    const TlsCase& c = GetParam();
    const std::string serverTls = c.serverTls;
    // "none" starts a plain server without TLS arguments.
    SmtpTestServer server(serverTls == "none" ? Arguments{} : TlsServer(serverTls));
    EventLog log;
    SmtpClient client(log.Events());
    const SmtpSettings settings = SettingsFor(server, c.clientMode, c.host);

    if (c.sends) {
        EXPECT_EQ(SendOnce(client, settings, SimpleMessage()).code, 250);
        const auto mails = server.Mails();
        ASSERT_EQ(mails.size(), 1u);
        // The mail travels over TLS only when the server has TLS and the client asks for it; for
        // NoTlsIgnoresOfferedStartTls this is false.
        EXPECT_EQ(mails[0].overTls, serverTls != "none" && c.clientMode != TlsMode::None);
    } else {
        // Only RequiredStartTlsNotOfferedFails reaches this branch: Connect fails before any mail
        // command is sent.
        EXPECT_THROW(client.Connect(settings), SmtpError);
        EXPECT_FALSE(client.Connected());
        // A failed connect still raises the disconnected event exactly once.
        EXPECT_EQ(log.disconnected, 1);
        EXPECT_FALSE(AnyStartsWith(server.Commands(), "MAIL"));
    }
    EXPECT_EQ(log.tlsNotAvailable, c.tlsNotAvailableEvent ? 1 : 0);
    const auto commands = server.Commands();
    // STARTTLS is sent only by the two STARTTLS modes against a server that offers it. Implicit
    // TLS is encrypted from the start, and None never asks.
    EXPECT_EQ(Contains(commands, "STARTTLS"), serverTls == "starttls" &&
                                                  c.clientMode != TlsMode::None &&
                                                  c.clientMode != TlsMode::Implicit);
    if (Contains(commands, "STARTTLS")) {
        // Capabilities are asked for again inside the TLS session.
        const auto afterStartTls =
            commands.begin() + static_cast<long>(IndexOf(commands, "STARTTLS"));
        // The iterator pair builds a temporary vector of the commands from STARTTLS onwards, in
        // which an EHLO must appear.
        EXPECT_TRUE(AnyStartsWith({afterStartTls, commands.end()}, "EHLO "));
    }
}

// Trace of OptionalStartTlsNotOfferedGoesOnPlain: the plain server offers no STARTTLS and
// ExplicitStartTls goes on in the clear. So the mail arrives with overTls false, no STARTTLS is
// logged and the not-available event fires once. RequiredStartTls against the same server fails
// instead.
INSTANTIATE_TEST_SUITE_P(
    Modes, SmtpClientTlsModes,
    testing::Values(
        TlsCase{"ImplicitTls", "implicit", TlsMode::Implicit, "127.0.0.1", true, false},
        TlsCase{"ImplicitTlsByHostName", "implicit", TlsMode::Implicit, "localhost", true, false},
        TlsCase{"RequiredStartTls", "starttls", TlsMode::RequireStartTls, "127.0.0.1", true, false},
        TlsCase{"OptionalStartTlsOffered", "starttls", TlsMode::ExplicitStartTls, "127.0.0.1", true,
                false},
        TlsCase{"OptionalStartTlsNotOfferedGoesOnPlain", "none", TlsMode::ExplicitStartTls,
                "127.0.0.1", true, true},
        TlsCase{"RequiredStartTlsNotOfferedFails", "none", TlsMode::RequireStartTls, "127.0.0.1",
                false, false},
        TlsCase{"NoTlsIgnoresOfferedStartTls", "starttls", TlsMode::None, "127.0.0.1", true,
                false}),
    CaseName());

struct CertificateCase {
    const char* name;
    const char* certificate;
    const char* serverTls;
    TlsMode clientMode;
    const char* expectedReason;  // part of OpenSSL's verify error text
};

class SmtpClientCertificateCheck : public testing::TestWithParam<CertificateCase> {};

TEST_P(SmtpClientCertificateCheck, RefusesCertificateThatDoesNotVerify) {
    const CertificateCase& c = GetParam();
    SmtpTestServer server(TlsServer(c.serverTls, c.certificate));
    EventLog log;
    SmtpClient client(log.Events());

    try {
        client.Connect(SettingsFor(server, c.clientMode));
        // Reached only when Connect returns normally; FAIL ends the test there.
        FAIL() << "the handshake was accepted";
    } catch (const platform::TlsError& error) {
        // The error must name certificate verification, not the connection or the handshake in
        // general.
        EXPECT_EQ(error.Attempt(), platform::NetAttempt::VerifyCertificate) << error.what();
        // Only a part of the system text is checked, taken from the case's expectedReason.
        EXPECT_NE(error.Known().systemText.find(c.expectedReason), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(client.Connected());
    // A refused handshake still raises one disconnected event, and no mail command follows.
    EXPECT_EQ(log.disconnected, 1);
    EXPECT_FALSE(AnyStartsWith(server.Commands(), "MAIL"));
    EXPECT_TRUE(server.Mails().empty());
}

// One case uses implicit TLS and the other STARTTLS, so verification is checked on both paths into
// TLS.
INSTANTIATE_TEST_SUITE_P(Certificates, SmtpClientCertificateCheck,
                         testing::Values(CertificateCase{"UnknownIssuer", "selfsigned", "implicit",
                                                         TlsMode::Implicit, "self-signed"},
                                         CertificateCase{"WrongHostName", "wronghost", "starttls",
                                                         TlsMode::RequireStartTls, "mismatch"}),
                         CaseName());

struct LoginCase {
    const char* name;
    Arguments serverArguments;
    const char* username;
    const char* password;
    const char* authCommand;  // as the server logs it; "" when no AUTH may be sent
    int failureCode;          // 0: the mail goes out
};

class SmtpClientLogin : public testing::TestWithParam<LoginCase> {};

TEST_P(SmtpClientLogin, LogsInWithTheMechanismTheServerOffers) {
    const LoginCase& c = GetParam();
    SmtpTestServer server(c.serverArguments);
    SmtpClient client;
    // A STARTTLS server makes the client require STARTTLS, so the login happens inside TLS; other
    // servers are reached in plain.
    const bool overTls = Contains(c.serverArguments, "starttls");
    SmtpSettings settings = SettingsFor(server, overTls ? TlsMode::RequireStartTls : TlsMode::None);
    settings.username = c.username;
    settings.password = c.password;
    // An empty authCommand means no AUTH may be sent, which the first character shows.
    const bool authSent = *c.authCommand != '\0';

    if (c.failureCode == 0) {
        SendOnce(client, settings, SimpleMessage());
        const auto mails = server.Mails();
        ASSERT_EQ(mails.size(), 1u);
        // authUser is empty when no login took place.
        EXPECT_EQ(mails[0].authUser, authSent ? c.username : "");
        EXPECT_EQ(mails[0].overTls, overTls);
    } else {
        try {
            SendOnce(client, settings, SimpleMessage());
            FAIL() << "the login was refused, the send must fail";
        } catch (const SmtpReplyError& error) {
            EXPECT_EQ(error.Reply().code, c.failureCode);
            const std::string message = error.what();
            // The password must not appear in the error message.
            EXPECT_EQ(message.find(c.password), std::string::npos) << "password in the error";
        }
        EXPECT_TRUE(server.Mails().empty());
    }
    const auto commands = server.Commands();
    // The starts-with count covers "AUTH LOGIN" and "AUTH PLAIN ***" alike. Exactly one AUTH is
    // allowed, so a repeated attempt shows up as 2.
    const auto authCommands =
        std::count_if(commands.begin(), commands.end(),
                      [](const std::string& line) { return line.rfind("AUTH", 0) == 0; });
    EXPECT_EQ(authCommands, authSent ? 1 : 0);
    if (authSent) {
        EXPECT_TRUE(Contains(commands, c.authCommand));
    }
    if (authSent && overTls) {
        // A login must never cross the wire before the encryption.
        EXPECT_GT(IndexOf(commands, c.authCommand), IndexOf(commands, "STARTTLS"));
    }
}

// EmptyUserNameSendsNoAuth: an empty user name sends no AUTH even when LOGIN is offered.
// NoAuthOffered: a user name against a server that offers nothing sends no AUTH, and the mail
// still goes out. The password with a space and "!" checks PLAIN encoding. The refusal rows fail
// with the server's code, 535 or 504.
INSTANTIATE_TEST_SUITE_P(
    Logins, SmtpClientLogin,
    testing::Values(LoginCase{"AcceptedLogin",
                              {"--auth", "login", "--credentials", "user:geheim"},
                              "user",
                              "geheim",
                              "AUTH LOGIN",
                              0},
                    LoginCase{"EmptyUserNameSendsNoAuth", {"--auth", "login"}, "", "geheim", "", 0},
                    // A Dovecot submission port in its stock setting: PLAIN only, after STARTTLS,
                    // and no mail without a login.
                    LoginCase{"PlainOnlyAfterStartTls",
                              Concat({"--auth", "plain-only", "--auth-required", "--credentials",
                                      "user:gehe im!"},
                                     TlsServer("starttls")),
                              "user", "gehe im!", "AUTH PLAIN ***", 0},
                    LoginCase{"PlainWrongPasswordRefused",
                              Concat({"--auth", "plain-only", "--auth-required", "--credentials",
                                      "user:richtig"},
                                     TlsServer("starttls")),
                              "user", "falsch", "AUTH PLAIN ***", 535},
                    LoginCase{"NoAuthOffered", {"--auth", "none"}, "user", "geheim", "", 0},
                    LoginCase{"WrongPasswordRefused",
                              {"--auth", "login", "--credentials", "user:richtig"},
                              "user",
                              "falsch",
                              "AUTH LOGIN",
                              535},
                    LoginCase{"LoginRefusedOutright",
                              {"--auth", "login", "--reply", "AUTH=504 5.5.4 Nein"},
                              "user",
                              "geheim",
                              "AUTH LOGIN",
                              504}),
    CaseName());

TEST(SmtpClientE2e, RefusedRecipientRaisesEventResetsAndFailsWithServerText) {
    SmtpTestServer server({"--refuse-recipient", "nobody@example.org"});
    EventLog log;
    SmtpClient client(log.Events());

    try {
        // The display-name form checks that the envelope gets the bare address.
        SendOnce(client, SettingsFor(server), SimpleMessage("Niemand <nobody@example.org>"));
        FAIL() << "the only recipient was refused";
    } catch (const SmtpReplyError& error) {
        EXPECT_EQ(error.Reply().code, 550);
        // what() is the server reply verbatim, code and text.
        EXPECT_EQ(std::string(error.what()),
                  "550 5.1.1 <nobody@example.org>: Recipient address rejected");
    }
    ASSERT_EQ(log.failedRecipients.size(), 1u);
    EXPECT_EQ(log.failedRecipients[0].first, "nobody@example.org");
    EXPECT_EQ(log.failedRecipients[0].second, 550);

    const auto commands = server.Commands();
    const std::size_t recipient = IndexOf(commands, "RCPT TO:<nobody@example.org>");
    ASSERT_LT(recipient, commands.size());
    // The search starts at the refused recipient, so the RSET that precedes MAIL FROM does not
    // count.
    EXPECT_LT(IndexOf(commands, "RSET", recipient), commands.size()) << "RSET after the refusal";
    // With no recipient accepted, DATA is never sent.
    EXPECT_FALSE(Contains(commands, "DATA"));
    EXPECT_TRUE(Contains(commands, "QUIT"));
    EXPECT_FALSE(client.Connected());

    // The same client sends the next mail on a fresh connection.
    EXPECT_EQ(SendOnce(client, SettingsFor(server), SimpleMessage()).code, 250);
    // Still 1, because the refused send stored nothing.
    EXPECT_EQ(server.Mails().size(), 1u);
}

TEST(SmtpClientE2e, SeveralRecipientsGetOneMailWithAllOfThemInEnvelopeAndHeader) {
    SmtpTestServer server;
    SmtpClient client;

    // Addresses separated by ";" and ",", with a quoted display name holding a comma. The quoted
    // comma must not split an address, so three recipients result.
    SendOnce(client, SettingsFor(server),
             SimpleMessage("admin@example.org; \"Müller, Hans\" <hans@example.org>, "
                           "Bereitschaft <bereit@example.org>"));

    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(
        mails[0].envelopeRecipients,
        (std::vector<std::string>{"admin@example.org", "hans@example.org", "bereit@example.org"}));
    // The To header is folded: each address after the first goes on a continuation line that
    // begins with a space.
    const auto to = mails[0].raw.find("To: admin@example.org,\r\n ");
    ASSERT_NE(to, std::string::npos) << mails[0].raw;
    EXPECT_NE(
        mails[0].raw.find("<hans@example.org>,\r\n Bereitschaft <bereit@example.org>\r\n", to),
        std::string::npos)
        << mails[0].raw;
}

TEST(SmtpClientE2e, RefusedRecipientAmongSeveralIsReportedAndTheOthersGetTheMail) {
    SmtpTestServer server({"--refuse-recipient", "weg@example.org"});
    EventLog log;
    SmtpClient client(log.Events());

    const SmtpReply reply =
        SendOnce(client, SettingsFor(server),
                 SimpleMessage("a@example.org, weg@example.org, b@example.org"));

    // A partial refusal still succeeds with the 250 that ends the data.
    EXPECT_EQ(reply.code, 250);
    ASSERT_EQ(log.failedRecipients.size(), 1u);
    EXPECT_EQ(log.failedRecipients[0], (std::pair<std::string, int>{"weg@example.org", 550}));
    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // The refused address is left out of the envelope and the other two get the mail.
    EXPECT_EQ(mails[0].envelopeRecipients,
              (std::vector<std::string>{"a@example.org", "b@example.org"}));
}

TEST(SmtpClientE2e, EveryRecipientRefusedFailsWithTheLastRefusal) {
    SmtpTestServer server(
        {"--refuse-recipient", "a@example.org", "--refuse-recipient", "b@example.org"});
    EventLog log;
    SmtpClient client(log.Events());

    EXPECT_THROW(
        SendOnce(client, SettingsFor(server), SimpleMessage("a@example.org; b@example.org")),
        SmtpReplyError);
    // Both refusals are reported before the send fails, and DATA is never reached.
    EXPECT_EQ(log.failedRecipients.size(), 2u);
    EXPECT_FALSE(Contains(server.Commands(), "DATA"));
    EXPECT_TRUE(server.Mails().empty());
}

struct RefusalCase {
    const char* name;
    const char* reply;       // smtp_server.py --reply
    const char* refused;     // the command refused, as logged
    bool resetAfterRefusal;  // RSET follows the refused command
};

class SmtpClientRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(SmtpClientRefusals, RefusedStepFailsWithTheServerReply) {
    const RefusalCase& c = GetParam();
    SmtpTestServer server({"--reply", c.reply});
    SmtpClient client;

    try {
        SendOnce(client, SettingsFor(server), SimpleMessage());
        FAIL() << "the refusal must fail the send";
    } catch (const SmtpReplyError& error) {
        // Every row answers with the same reply, so code and text are the same whatever the step.
        EXPECT_EQ(error.Reply().code, 554);
        EXPECT_EQ(std::string(error.what()), "554 5.7.1 abgelehnt");
    }
    const auto commands = server.Commands();
    const std::size_t refused = IndexOf(commands, c.refused);
    ASSERT_LT(refused, commands.size());
    // RSET after the refused command is expected only in the DATA and end-of-data rows. For "."
    // the search starts at DATA, because the end of data is not logged as a command of its own.
    EXPECT_EQ(IndexOf(commands, "RSET", refused) < commands.size(), c.resetAfterRefusal);
    EXPECT_TRUE(server.Mails().empty());
    EXPECT_FALSE(client.Connected());
}

// The server logs the connection as "CONNECT", so a refused greeting is found there. After a
// refused greeting or MAIL FROM no RSET follows.
INSTANTIATE_TEST_SUITE_P(
    Steps, SmtpClientRefusals,
    testing::Values(RefusalCase{"Greeting", "GREETING=554 5.7.1 abgelehnt", "CONNECT", false},
                    RefusalCase{"MailFrom", "MAIL=554 5.7.1 abgelehnt",
                                "MAIL FROM:<quarvis@example.org>", false},
                    RefusalCase{"Data", "DATA=554 5.7.1 abgelehnt", "DATA", true},
                    RefusalCase{"EndOfData", ".=554 5.7.1 abgelehnt", "DATA", true}),
    CaseName());

TEST(SmtpClientE2e, FallsBackToHeloWhenEhloIsRefused) {
    SmtpTestServer server({"--reply", "EHLO=502 5.5.1 Unbekannt"});
    SmtpClient client;

    EXPECT_EQ(SendOnce(client, SettingsFor(server), SimpleMessage()).code, 250);
    // After EHLO is refused with 502, the client greets again with HELO and sends the mail.
    EXPECT_TRUE(AnyStartsWith(server.Commands(), "HELO "));
    EXPECT_EQ(server.Mails().size(), 1u);
}

TEST(SmtpClientE2e, QuitNotAnsweredWith221IsAnErrorAfterTheMailWentOut) {
    SmtpTestServer server({"--reply", "QUIT=500 5.5.2 Was?"});
    EventLog log;
    SmtpClient client(log.Events());

    client.Connect(SettingsFor(server));
    // Send and Disconnect are called directly, not through SendOnce, so the error from Disconnect
    // can be caught on its own.
    EXPECT_EQ(client.Send(SimpleMessage()).code, 250);
    try {
        client.Disconnect();
        FAIL() << "QUIT was answered with 500";
    } catch (const SmtpReplyError& error) {
        EXPECT_EQ(error.Reply().code, 500);
    }
    // The connection closes and the disconnected event fires even though QUIT failed; the mail is
    // already stored.
    EXPECT_FALSE(client.Connected()) << "closed although QUIT failed";
    EXPECT_EQ(log.disconnected, 1);
    EXPECT_EQ(server.Mails().size(), 1u);
}

TEST(SmtpClientE2e, SilentServerTimesOutAlsoDuringTheTlsHandshake) {
    SmtpTestServer server({"--silent"});
    // With None the wait for the greeting times out. With Implicit the wait happens in the TLS
    // handshake, because the server never answers.
    for (TlsMode mode : {TlsMode::None, TlsMode::Implicit}) {
        SmtpClient client;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(client.Connect(SettingsFor(server, mode)), platform::NetworkTimeout);
        // Only a sanity bound: the wait is 2 s, a hang would take forever.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_FALSE(client.Connected());
    }
}

TEST(SmtpClientE2e, ImplicitTlsAgainstPlainServerIsATlsError) {
    SmtpTestServer server;
    SmtpClient client;
    // The plain server does not answer a TLS handshake, which the client reports as a TLS error
    // and not as a reply error.
    EXPECT_THROW(client.Connect(SettingsFor(server, TlsMode::Implicit)), platform::TlsError);
    EXPECT_FALSE(client.Connected());
}

TEST(SmtpClientE2e, RefusedStartTlsFailsWithTheServerReply) {
    SmtpTestServer server(
        Concat(TlsServer("starttls"), {"--reply", "STARTTLS=454 4.7.0 Nicht jetzt"}));
    // Both STARTTLS modes fail on a refused STARTTLS with the server's 454; the optional mode does
    // not go on in plain here.
    for (TlsMode mode : {TlsMode::RequireStartTls, TlsMode::ExplicitStartTls}) {
        SmtpClient client;
        try {
            client.Connect(SettingsFor(server, mode));
            FAIL() << "STARTTLS was refused";
        } catch (const SmtpReplyError& error) {
            EXPECT_EQ(error.Reply().code, 454);
        }
        EXPECT_FALSE(client.Connected());
    }
    EXPECT_FALSE(AnyStartsWith(server.Commands(), "MAIL"));
}

TEST(SmtpClientE2e, FailingEventHandlerLeavesNoConnectionOpen) {
    SmtpTestServer server;
    // The debug log becomes unwritable just as the connection is made: every handler fails.
    bool logBroken = false;
    SmtpEvents events;
    // onStatus throws only once onConnected has set logBroken, so status events before the
    // connection pass through.
    events.onStatus = [&logBroken](const std::string&) {
        if (logBroken)
            throw std::runtime_error("debug log not writable");
    };
    events.onConnected = [&logBroken] {
        logBroken = true;
        throw std::runtime_error("debug log not writable");
    };
    SmtpClient client(std::move(events));
    // The handler's exception reaches the caller, and the connection is closed all the same.
    EXPECT_THROW(client.Connect(SettingsFor(server)), std::runtime_error);
    EXPECT_FALSE(client.Connected());
}

TEST(SmtpClientE2e, ClosedPortIsAConnectionError) {
    // The port comes from a server that is destroyed at the end of the block, so nothing listens
    // there afterwards.
    int closedPort = 0;
    {
        SmtpTestServer server;
        closedPort = server.Port();
    }
    SmtpClient client;
    SmtpSettings settings;
    settings.host = "127.0.0.1";
    settings.port = closedPort;
    try {
        client.Connect(settings);
        FAIL() << "nothing listens there";
    } catch (const platform::NetworkTimeout&) {
        FAIL() << "a refused connection is not a timeout";
    } catch (const platform::NetworkError& error) {
        EXPECT_EQ(error.Attempt(), platform::NetAttempt::Connect) << error.what();
        // The error's subject is "host:port".
        EXPECT_EQ(error.Known().subject, "127.0.0.1:" + std::to_string(closedPort));
    }
}

TEST(SmtpClientE2e, TextArrivesIntact) {
    SmtpTestServer server;
    SmtpClient client;
    // A 300-character line checks that long lines arrive unbroken.
    const std::string longLine(300, 'x');
    const std::string subject =
        "Quarantäne geändert: ÄÖÜ äöü ß € 😀 und noch mehr Text, damit "
        "der Betreff über mehrere kodierte Wörter geht";
    // The body holds a CRLF, lines that start with dots, a line holding only ".", an empty line, a
    // tab and a lone CR before text that has no final line break.
    const std::string body = "Änderung in /srv/quarantäne\r\n.versteckt\n..zwei\n.\n\n" + longLine +
                             " = Ende \t\rletzte Zeile";

    SendOnce(client, SettingsFor(server),
             {"Prüfer <a@example.org>", "b@example.org", subject, body});

    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, subject);
    // Trace of what arrives: "\r\n" becomes "\n", the lone "\r" after the tab becomes "\n", and a
    // final "\n" is added after "letzte Zeile". The dot lines come through unchanged.
    EXPECT_EQ(mails[0].body, "Änderung in /srv/quarantäne\n.versteckt\n..zwei\n.\n\n" + longLine +
                                 " = Ende \t\nletzte Zeile\n");
}

TEST(SmtpClientE2e, EmptyBodyArrivesEmpty) {
    SmtpTestServer server;
    SmtpClient client;

    // The sender is a bare address without a display name, and the body is empty.
    SendOnce(client, SettingsFor(server), {"a@example.org", "b@example.org", "Leer", ""});

    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].body, "");
}

TEST(SmtpClientE2e, LineBreakInHeaderFieldIsRefusedBeforeAnyCommand) {
    SmtpTestServer server;
    SmtpClient client;
    client.Connect(SettingsFor(server));

    // The CRLF in the subject would start a Bcc header, so Send refuses the message with
    // SmtpError.
    EXPECT_THROW(
        client.Send({"a@example.org", "b@example.org", "Betreff\r\nBcc: x@example.org", "Text"}),
        SmtpError);
    client.Disconnect();

    const auto commands = server.Commands();
    // Not even RSET is sent, so the header check runs before the first command of the send.
    EXPECT_FALSE(Contains(commands, "RSET"));
    EXPECT_FALSE(AnyStartsWith(commands, "MAIL"));
    EXPECT_TRUE(server.Mails().empty());
}

struct OneMailCase {
    const char* name;
    Arguments serverOptions;
    std::string to;
    const char* errorStart;  // the start of what() of the error raised
    bool quitError;          // the error is SmtpQuitError: the mail counts as sent
    int mails;               // mails the server stored
};

class SendOneMailOutcomes : public testing::TestWithParam<OneMailCase> {};

// What the service and the test mail both see of one mail: the send's own error first, a
// failed goodbye after an accepted mail as an error of its own kind, and a bad address before
// anything connects.
TEST_P(SendOneMailOutcomes, RaisesTheErrorThatMatters) {
    const OneMailCase& c = GetParam();
    SmtpTestServer server(c.serverOptions);
    SmtpClient client;
    try {
        SendOneMail(client, SettingsFor(server), SimpleMessage(c.to));
        FAIL() << "no error";
    } catch (const SmtpQuitError& error) {
        EXPECT_TRUE(c.quitError) << error.what();
        // what() must begin with errorStart.
        EXPECT_EQ(std::string(error.what()).rfind(c.errorStart, 0), 0u) << error.what();
    } catch (const std::exception& error) {
        EXPECT_FALSE(c.quitError) << error.what();
        EXPECT_EQ(std::string(error.what()).rfind(c.errorStart, 0), 0u) << error.what();
    }
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(server.Mails().size(), static_cast<std::size_t>(c.mails));
}

// QuitRefusedAfterARefusedMail: the refusal of the data wins over the failed QUIT. In
// InvalidRecipientBeforeConnecting, the greeting would be refused with 554. The address error
// therefore shows that no connection was made.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SendOneMailOutcomes,
    testing::Values(
        OneMailCase{"QuitRefusedAfterTheMail",
                    {"--reply", "QUIT=500 5.5.2 Was?"},
                    "admin@example.org",
                    "Die Mail wurde angenommen, aber das Abmelden (QUIT) vom SMTP-Server schlug "
                    "fehl: 500 5.5.2 Was?",
                    true,
                    1},
        OneMailCase{"QuitRefusedAfterARefusedMail",
                    {"--reply", ".=554 5.7.1 abgelehnt", "--reply", "QUIT=500 5.5.2 Was?"},
                    "admin@example.org",
                    "554 5.7.1 abgelehnt",
                    false,
                    0},
        OneMailCase{"InvalidRecipientBeforeConnecting",
                    {"--reply", "GREETING=554 nie"},
                    "admin@example.org, kein mailbox",
                    "Das Feld \"Empfänger\" enthält keine gültige Mailadresse: \"kein mailbox\"",
                    false,
                    0}),
    CaseName());

// A stop as the service's host gives it: asked for once the server has logged the command.
struct StopAfterCommand {
    const SmtpTestServer& server;
    std::string command;
    int deferrals = 0;
    int deferredMilliseconds = 0;

    SmtpSettings Settings(SmtpSettings settings) {
        // The stop turns true as soon as the server's command log holds the command.
        settings.abortRequested = [this] { return Contains(server.Commands(), command); };
        // The client calls this when it holds a stop back, passing the grace; the counters record
        // how often and with what value.
        settings.stopDeferred = [this](int milliseconds) {
            ++deferrals;
            deferredMilliseconds = milliseconds;
        };
        return settings;
    }
};

TEST(SmtpClientE2e, StopWhileTheServerCommitsTheMailWaitsForItsReply) {
    // The reply to "." comes well after the stop, but inside the grace.
    SmtpTestServer server({"--data-delay", "1.5"});
    // The stop comes once DATA is logged, while the client sends the message and then waits for
    // the delayed reply to ".".
    StopAfterCommand stop{server, "DATA"};
    SmtpClient client;

    const SmtpReply reply =
        SendOneMail(client, stop.Settings(SettingsFor(server)), SimpleMessage());

    EXPECT_EQ(reply.code, 250);
    EXPECT_EQ(server.Mails().size(), 1u);
    EXPECT_EQ(stop.deferrals, 1);
    // 20000 is the grace the client uses when SettingsFor leaves stopGraceMilliseconds unset.
    EXPECT_EQ(stop.deferredMilliseconds, 20000);
    EXPECT_FALSE(client.Connected());
}

struct CutWaitCase {
    const char* name;
    Arguments serverOptions;
    const char* stopAfter;  // the command logged when the stop comes
    int deferrals;          // 1: the stop came while the reply to "." was awaited
};

class SmtpClientStops : public testing::TestWithParam<CutWaitCase> {};

// A stop held back for the reply to "." still ends the wait after the grace; every other wait
// ends at the stop. A server that keeps silent for far longer than the timeouts here would
// otherwise end the call with a timeout or a reply instead.
TEST_P(SmtpClientStops, StopEndsTheWait) {
    const CutWaitCase& c = GetParam();
    SmtpTestServer server(c.serverOptions);
    StopAfterCommand stop{server, c.stopAfter};
    SmtpClient client;
    SmtpSettings settings = stop.Settings(SettingsFor(server));
    // A 60 s read timeout is far above the 500 ms grace, so the call can end quickly only through
    // the stop.
    settings.readTimeoutMilliseconds = 60000;
    settings.stopGraceMilliseconds = 500;

    // The call ends with NetworkAborted, neither a timeout nor a reply.
    EXPECT_THROW(SendOneMail(client, settings, SimpleMessage()), platform::NetworkAborted);
    EXPECT_EQ(stop.deferrals, c.deferrals);
    EXPECT_FALSE(client.Connected());
}

// ReplyToTheEndOfDataAfterTheGrace: the 60 s delay outlasts the 0.5 s grace, with one deferral.
// SilentServer: the stop comes while the client waits for the greeting, with no deferral.
INSTANTIATE_TEST_SUITE_P(Waits, SmtpClientStops,
                         testing::Values(CutWaitCase{"ReplyToTheEndOfDataAfterTheGrace",
                                                     {"--data-delay", "60"},
                                                     "DATA",
                                                     1},
                                         CutWaitCase{"SilentServer", {"--silent"}, "CONNECT", 0}),
                         CaseName());

// --- XOAUTH2 and the remedies of refused logins -------------------------------------------

// A provider's SMTP server with basic authentication off: AUTH LOGIN XOAUTH2, LOGIN refused
// with 5.7.139, XOAUTH2 taking the tokens of its file.
struct HostedServer {
    // Members are built in declaration order: the folder, then tokensFile inside it, then the
    // server started with that path. The file's content is written in the constructor body, after
    // the server starts.
    TempFolder folder;
    std::string tokensFile = folder.File("tokens");
    SmtpTestServer server;
    explicit HostedServer(const Arguments& more = {})
        : server(Concat({"--auth", "xoauth2", "--auth-required", "--tokens", tokensFile}, more)) {
        folder.Write("tokens", "eyJ.gut\n");
    }
};

// Hands out the tokens in turn and records whether a fresh one was asked for.
struct TokenSource {
    std::vector<std::string> tokens;
    std::vector<bool> asked;
    std::function<std::string(bool, const platform::AbortProbe&)> Function() {
        return [this](bool fresh, const platform::AbortProbe&) {
            asked.push_back(fresh);
            // Tokens {"a", "b"} give "a" on the first call and "b" on the second. A third call
            // gives tokens.at(min(3, 2) - 1) = "b", so the last token repeats.
            return tokens.at(std::min(asked.size(), tokens.size()) - 1);
        };
    }
};

long CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

struct TokenCase {
    const char* name;
    std::vector<std::string> tokens;  // in the order they are handed out
    Arguments serverArguments;
    std::vector<bool> asked;  // fresh or not, per token asked for
    int failureCode;          // 0: the mail goes out
};

class SmtpClientXoauth2 : public testing::TestWithParam<TokenCase> {};

TEST_P(SmtpClientXoauth2, LogsInWithTheTokenAndAsksForAFreshOneOnceAfterARefusal) {
    const TokenCase& c = GetParam();
    HostedServer hosted(c.serverArguments);
    TokenSource source{c.tokens, {}};
    SmtpClient client;
    SmtpSettings settings = SettingsFor(hosted.server);
    settings.username = "alarm@contoso.example";
    // A password is set as well, yet the client must log in only with the token; no AUTH LOGIN is
    // allowed below.
    settings.password = "client-secret";
    settings.auth = SmtpAuth::OAuth2;
    settings.accessToken = source.Function();

    if (c.failureCode == 0) {
        SendOneMail(client, settings, SimpleMessage());
        const auto mails = hosted.server.Mails();
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0].authUser, "alarm@contoso.example");
    } else {
        try {
            SendOneMail(client, settings, SimpleMessage());
            FAIL() << "the token was refused, the send must fail";
        } catch (const SmtpReplyError& error) {
            EXPECT_EQ(error.Reply().code, c.failureCode);
            const std::string message = error.what();
            // A refused token must come with a remedy that names Dienstprinzipal.
            EXPECT_NE(error.Remedy().find("Dienstprinzipal"), std::string::npos) << message;
            // No token may appear in the error message.
            for (const std::string& token : c.tokens) {
                EXPECT_EQ(message.find(token), std::string::npos) << message;
            }
        }
        EXPECT_TRUE(hosted.server.Mails().empty());
    }
    EXPECT_EQ(source.asked, c.asked);
    // Each token fetched is sent in one AUTH XOAUTH2: one when the first is accepted, two when it
    // is refused, and no third after a second refusal.
    EXPECT_EQ(CountStartingWith(hosted.server.Commands(), "AUTH XOAUTH2"),
              static_cast<long>(c.asked.size()));
    EXPECT_EQ(CountStartingWith(hosted.server.Commands(), "AUTH LOGIN"), 0);
}

// TokenTaken asks once, not fresh. StaleTokenThenAFreshOne: the first token is refused and a fresh
// one is accepted. The two RefusedTwice rows fail with 535 after one fresh retry; the second of
// them uses the server's other XOAUTH2 style.
INSTANTIATE_TEST_SUITE_P(
    Tokens, SmtpClientXoauth2,
    testing::Values(TokenCase{"TokenTaken", {"eyJ.gut"}, {}, {false}, 0},
                    TokenCase{
                        "StaleTokenThenAFreshOne", {"eyJ.alt", "eyJ.gut"}, {}, {false, true}, 0},
                    TokenCase{"RefusedTwice", {"eyJ.alt", "eyJ.auch-alt"}, {}, {false, true}, 535},
                    TokenCase{"RefusedTwiceAfterGooglesChallenge",
                              {"eyJ.alt", "eyJ.auch-alt"},
                              {"--xoauth2-style", "google"},
                              {false, true},
                              535}),
    CaseName());

TEST(SmtpClientE2e, OAuthAgainstAServerWithoutXoauth2SendsNothingAndNamesWhatItOffers) {
    SmtpTestServer server({"--auth", "login"});
    TokenSource source{{"eyJ.gut"}, {}};
    SmtpClient client;
    SmtpSettings settings = SettingsFor(server);
    settings.username = "alarm@contoso.example";
    settings.auth = SmtpAuth::OAuth2;
    settings.accessToken = source.Function();
    try {
        SendOneMail(client, settings, SimpleMessage());
        FAIL() << "no error";
    } catch (const SmtpError& error) {
        // The error lists the mechanisms the server offers, here LOGIN and PLAIN.
        EXPECT_NE(std::string(error.what()).find("angeboten: LOGIN PLAIN"), std::string::npos)
            << error.what();
    }
    // No token is fetched when the server does not offer XOAUTH2.
    EXPECT_TRUE(source.asked.empty()) << "no token is fetched for a server that cannot take it";
    EXPECT_FALSE(AnyStartsWith(server.Commands(), "AUTH"));
    EXPECT_FALSE(AnyStartsWith(server.Commands(), "MAIL"));
}

struct RemedyCase {
    const char* name;
    Arguments serverArguments;
    TlsMode tlsMode;
    int code;
    std::vector<std::string> remedyParts;  // all in the error's remedy; none: no remedy
};

class SmtpClientRemedies : public testing::TestWithParam<RemedyCase> {};

// Where the reply tells why, the error adds what to do; the server's reply stays first.
TEST_P(SmtpClientRemedies, RefusalSaysWhatToDo) {
    const RemedyCase& c = GetParam();
    SmtpTestServer server(c.serverArguments);
    SmtpClient client;
    SmtpSettings settings = SettingsFor(server, c.tlsMode);
    settings.username = "alarm@contoso.example";
    settings.password = "Sommer2026!";
    try {
        SendOneMail(client, settings, SimpleMessage());
        FAIL() << "no error";
    } catch (const SmtpReplyError& error) {
        EXPECT_EQ(error.Reply().code, c.code);
        const std::string message = error.what();
        // what() begins with the reply code, so the server's reply comes before any remedy.
        EXPECT_EQ(message.rfind(std::to_string(c.code), 0), 0u) << message;
        // The password from the settings must not appear in the message.
        EXPECT_EQ(message.find("Sommer2026!"), std::string::npos) << message;
        for (const std::string& part : c.remedyParts) {
            EXPECT_NE(error.Remedy().find(part), std::string::npos) << message;
        }
        // An empty remedyParts requires an empty remedy; otherwise the remedy must hold every
        // listed part.
        EXPECT_EQ(error.Remedy().empty(), c.remedyParts.empty()) << message;
    }
    EXPECT_TRUE(server.Mails().empty());
}

// LoginOnlyAfterStartTls: the client uses no TLS against a STARTTLS server that requires a login.
// The server offers no mechanism before encryption, so the send fails with 530 and the remedy
// names both "angeboten: keines" and STARTTLS. WrongPasswordHasNoRemedy: a plain 535 carries no
// remedy.
INSTANTIATE_TEST_SUITE_P(
    Replies, SmtpClientRemedies,
    testing::Values(
        RemedyCase{"BasicAuthenticationOff",
                   {"--auth", "xoauth2", "--auth-required"},
                   TlsMode::None,
                   535,
                   {"Auth=OAuth2", "README"}},
        RemedyCase{"BasicAuthenticationOffSaidTheOldWay",
                   {"--auth", "xoauth2", "--reply", "AUTH=535 5.7.3 Authentication unsuccessful"},
                   TlsMode::None,
                   535,
                   {"Auth=OAuth2"}},
        RemedyCase{"AppPasswordRequired",
                   {"--auth", "login", "--reply",
                    "AUTH=534-5.7.9 Application-specific password required.\\n534 5.7.9 Learn "
                    "more"},
                   TlsMode::None,
                   534,
                   {"App-Passwort"}},
        RemedyCase{"WrongPasswordHasNoRemedy",
                   {"--auth", "login", "--credentials", "alarm@contoso.example:anders"},
                   TlsMode::None,
                   535,
                   {}},
        RemedyCase{"NoMechanismOffered",
                   {"--auth", "none", "--auth-required"},
                   TlsMode::None,
                   530,
                   {"angeboten: keines"}},
        RemedyCase{"LoginOnlyAfterStartTls",
                   Concat({"--auth", "none", "--auth-required"}, TlsServer("starttls")),
                   TlsMode::None,
                   530,
                   {"angeboten: keines", "STARTTLS"}}),
    CaseName());

}  // namespace
