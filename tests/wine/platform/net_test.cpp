// TLS through SChannel (platform::Connection::StartTls) against the local SMTP test server, in
// implicit TLS and STARTTLS mode, with the certificate checks that must refuse a server.
// tls_tests.sh starts the servers and passes their ports and the test CA in the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TrustedTestCa.h"
#include "platform/files.h"
#include "platform/net.h"

namespace {

// The single wait, in milliseconds, for connecting and for each read of a reply, so a server that
// stays silent fails a test after two seconds instead of blocking it.
constexpr int kTimeoutMilliseconds = 2000;

// Gives an empty string after recording a non-fatal failure when the variable is unset or empty,
// so the tests that need it fail without aborting the suite setup.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        ADD_FAILURE() << name << " is not set; run through tls_tests.sh";
        return std::string();
    }
    return value;
}

// std::atoi turns an empty or non-numeric value into 0, so a missing variable leads to a connect
// to port 0 after Environment has already reported it.
std::uint16_t Port(const char* name) {
    return static_cast<std::uint16_t>(std::atoi(Environment(name).c_str()));
}

// The test CA is made ready once, before the first test of the suite, and released after the last
// one.
class TlsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        trustedCa_ = std::make_unique<TrustedTestCa>(Environment("QUARVIS_TLS_CA_FILE"));
    }
    // Destroys the TrustedTestCa built in SetUpTestSuite once the suite is done.
    static void TearDownTestSuite() { trustedCa_.reset(); }

    // Each test opens its own loopback TCP connection, which stays plain until StartTls is called
    // on it.
    static std::unique_ptr<platform::Connection> Connect(std::uint16_t port) {
        return platform::ConnectTcp("127.0.0.1", port, kTimeoutMilliseconds);
    }

    // Reads one whole SMTP reply (all its lines).
    static std::string ReadReply(platform::Connection& connection) {
        std::string reply;
        // Appends reads until the last complete line has a space after its three-digit code, which
        // SMTP uses for a reply's final line ('-' marks more lines to come). For example,
        // "250-x\r\n250 y\r\n" gives end 12, start 5 and lastLine 7, and reply[10] is ' ', so the
        // reply is returned. "250-x\r\n" alone finds '-' at index 3 and reads on. A timeout thrown
        // by Read ends the loop.
        for (;;) {
            reply += connection.Read(kTimeoutMilliseconds);
            const std::size_t end = reply.rfind("\r\n");
            if (end == std::string::npos)
                continue;
            const std::size_t start = reply.rfind("\r\n", end == 0 ? 0 : end - 1);
            const std::size_t lastLine = start == std::string::npos ? 0 : start + 2;
            if (end - lastLine >= 4 && reply[lastLine + 3] == ' ')
                return reply;
        }
    }

    // Appends the CRLF terminator and waits for the whole reply, so commands and replies stay in
    // step.
    static std::string Command(platform::Connection& connection, const std::string& line) {
        connection.Write(line + "\r\n");
        return ReadReply(connection);
    }

    // Static because the suite-level setup and teardown that fill it are static; it is defined
    // below the class.
    static std::unique_ptr<TrustedTestCa> trustedCa_;
};

std::unique_ptr<TrustedTestCa> TlsTest::trustedCa_;

// In implicit TLS the handshake comes before the greeting, so the first reply is already read
// through TLS.
TEST_F(TlsTest, ImplicitTlsCarriesTheDialogueUntilTheServerCloses) {
    auto connection = Connect(Port("QUARVIS_TLS_PORT_IMPLICIT"));
    connection->StartTls("localhost");
    EXPECT_TRUE(connection->IsTls());
    EXPECT_EQ(ReadReply(*connection).substr(0, 4), "220 ");
    EXPECT_EQ(Command(*connection, "EHLO wine").substr(0, 3), "250");
    EXPECT_EQ(Command(*connection, "QUIT").substr(0, 3), "221");
    // The server's close_notify and close must read as a closed peer, not as a timeout.
    try {
        // Only a NetworkClosed exception, caught by the empty handler, passes. Returned data, a
        // timeout or any other network error fails the test.
        connection->Read(kTimeoutMilliseconds);
        ADD_FAILURE() << "Read after QUIT returned data";
    } catch (const platform::NetworkTimeout& timeout) {
        ADD_FAILURE() << "timeout instead of close: " << timeout.what();
    } catch (const platform::NetworkClosed&) {
    } catch (const platform::NetworkError& error) {
        ADD_FAILURE() << "failure instead of close: " << error.what();
    }
}

// The greeting and the first EHLO go in plain text, and the server must offer STARTTLS. The
// handshake starts on the same socket only after its 220 reply, and EHLO is sent again over TLS.
TEST_F(TlsTest, StartTlsUpgradesThePlainConnectionAndDeliversALargeMessageIntact) {
    auto connection = Connect(Port("QUARVIS_TLS_PORT_STARTTLS"));
    EXPECT_EQ(ReadReply(*connection).substr(0, 4), "220 ");
    EXPECT_NE(Command(*connection, "EHLO wine").find("STARTTLS"), std::string::npos);
    ASSERT_EQ(Command(*connection, "STARTTLS").substr(0, 3), "220");
    connection->StartTls("localhost");
    ASSERT_TRUE(connection->IsTls());
    EXPECT_EQ(Command(*connection, "EHLO wine").substr(0, 3), "250");
    EXPECT_EQ(Command(*connection, "MAIL FROM:<from@example.org>").substr(0, 3), "250");
    EXPECT_EQ(Command(*connection, "RCPT TO:<to@example.org>").substr(0, 3), "250");
    EXPECT_EQ(Command(*connection, "DATA").substr(0, 3), "354");
    // Far more than one TLS record (16 KB) in one write, so records are split and reassembled.
    std::string body;
    // Lines of 9 to 12 bytes ("Zeile 0\r\n" up to "Zeile 2999\r\n") add up to 90 + 900 + 9900 +
    // 24000 = 34890 bytes, more than two full records.
    for (int line = 0; line < 3000; ++line)
        body += "Zeile " + std::to_string(line) + "\r\n";
    // The empty line ends the header. The header and the whole body go out in a single Write.
    connection->Write("Subject: gross\r\n\r\n" + body);
    // A lone "." ends DATA. No body line starts with a dot, so none needs escaping.
    EXPECT_EQ(Command(*connection, ".").substr(0, 3), "250");
    EXPECT_EQ(Command(*connection, "QUIT").substr(0, 3), "221");

    const std::string folder = Environment("QUARVIS_TLS_MAIL_FOLDER");
    std::string expected;
    // The stored copy has LF line ends, so it is expected to be 3000 bytes shorter: 31890 bytes.
    for (int line = 0; line < 3000; ++line)
        expected += "Zeile " + std::to_string(line) + "\n";
    // The body is read as message 0001, the first the server stores. This is the only test here
    // that delivers mail.
    const std::string stored = platform::ReadFileBytes(folder + "\\0001.body.txt");
    EXPECT_EQ(stored.size(), expected.size());
    // Compared with == so that a mismatch does not print two strings of about 31 KB.
    EXPECT_TRUE(stored == expected) << "the stored body differs from the one sent";
    // The server's JSON record of the message must say that it arrived over TLS.
    EXPECT_NE(platform::ReadFileBytes(folder + "\\0001.json").find("\"tls\": true"),
              std::string::npos);
}

TEST_F(TlsTest, AnIpAddressAsServerNameMatchesTheCertificatesAddressEntry) {
    auto connection = Connect(Port("QUARVIS_TLS_PORT_IMPLICIT"));
    // The server name is the literal address, so the check must match it against an address entry,
    // not a DNS name.
    connection->StartTls("127.0.0.1");
    EXPECT_EQ(ReadReply(*connection).substr(0, 4), "220 ");
}

// Each server's certificate must fail verification. StartTls must then throw TlsError for the
// VerifyCertificate step with the expected reason, and the connection stays plain.
TEST_F(TlsTest, ServersWhoseCertificateFailsTheCheckAreRefused) {
    struct Case {
        const char* what;
        const char* portVariable;
        const char* serverName;
        platform::TlsRejection reason;
    };
    const Case cases[] = {
        {"certificate issued for another name", "QUARVIS_TLS_PORT_WRONGHOST", "localhost",
         platform::TlsRejection::NameMismatch},
        {"server name not in the certificate", "QUARVIS_TLS_PORT_IMPLICIT", "mail.example.invalid",
         platform::TlsRejection::NameMismatch},
        {"address not in the certificate", "QUARVIS_TLS_PORT_IMPLICIT", "127.0.0.2",
         platform::TlsRejection::NameMismatch},
        {"certificate from an untrusted issuer", "QUARVIS_TLS_PORT_SELFSIGNED", "localhost",
         platform::TlsRejection::UntrustedRoot},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        auto connection = Connect(Port(test.portVariable));
        try {
            connection->StartTls(test.serverName);
            ADD_FAILURE() << "handshake accepted";
        } catch (const platform::TlsError& error) {
            // Attempt is optional, so it is asserted present before the next line dereferences it.
            ASSERT_TRUE(error.Attempt().has_value()) << error.what();
            EXPECT_EQ(*error.Attempt(), platform::NetAttempt::VerifyCertificate) << error.what();
            EXPECT_EQ(error.Known().subject, test.serverName);
            EXPECT_EQ(error.Rejection(), test.reason) << error.what();
            // The status as Windows writes it goes with the reason.
            ASSERT_EQ(error.Known().details.size(), 1u) << error.what();
            EXPECT_EQ(error.Known().details[0].rfind("0x", 0), 0u) << error.what();
        }
        // After a refused handshake, IsTls must stay false.
        EXPECT_FALSE(connection->IsTls());
    }
}

TEST_F(TlsTest, WaitsEndInTimeoutsDuringAndAfterTheHandshake) {
    auto silent = Connect(Port("QUARVIS_TLS_PORT_SILENT"));
    // The silent server accepts TCP but never answers the handshake, so StartTls must end in a
    // timeout.
    EXPECT_THROW(silent->StartTls("localhost"), platform::NetworkTimeout);

    auto quiet = Connect(Port("QUARVIS_TLS_PORT_IMPLICIT"));
    quiet->StartTls("localhost");
    EXPECT_EQ(ReadReply(*quiet).substr(0, 4), "220 ");
    // After the greeting the server sends nothing until it gets a command, so a short 300 ms read
    // must time out.
    EXPECT_THROW(quiet->Read(300), platform::NetworkTimeout);
}

TEST_F(TlsTest, RefusedConnectionIsANetworkErrorNotATimeout) {
    // Port 1 (tcpmux) is closed on any test machine.
    try {
        // A refused connection must be a NetworkError for the Connect step, with "host:port" as
        // subject and a nonzero code. A NetworkTimeout is caught first and counts as a failure.
        platform::ConnectTcp("127.0.0.1", 1, kTimeoutMilliseconds);
        ADD_FAILURE() << "connected to port 1";
    } catch (const platform::NetworkTimeout& timeout) {
        ADD_FAILURE() << timeout.what();
    } catch (const platform::NetworkError& error) {
        EXPECT_EQ(error.Attempt(), platform::NetAttempt::Connect) << error.what();
        EXPECT_EQ(error.Known().subject, "127.0.0.1:1");
        EXPECT_NE(error.Known().code, 0);
    }
}

}  // namespace
