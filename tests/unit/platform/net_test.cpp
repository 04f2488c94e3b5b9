#include "platform/net.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A connection that cannot be made is a NetworkError, not a timeout, and says in the programs'
// words which peer it was and why: the text goes into the administrator's event log as it is.
TEST(NetTest, FailedConnectionIsReportedInTheProgramsWordsNamingThePeer) {
    struct Case {
        const char* what;
        const char* host;
        std::uint16_t port;
        const char* expectedStart;
    };
    const Case cases[] = {
        // Port 1 (tcpmux) is closed on any test machine.
        {"refused", "127.0.0.1", 1, "Verbindung mit 127.0.0.1:1 fehlgeschlagen: "},
        {"no host name", "", 25, "Der Hostname  konnte nicht aufgelöst werden: "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        try {
            platform::ConnectTcp(test.host, test.port, 2000);
            ADD_FAILURE() << "connected";
        } catch (const platform::NetworkTimeout& timeout) {
            ADD_FAILURE() << timeout.what();
        } catch (const platform::NetworkError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind(test.expectedStart, 0), 0u) << message;
            // The system's reason follows.
            EXPECT_GT(message.size(), std::string(test.expectedStart).size()) << message;
        }
    }
}

}  // namespace
