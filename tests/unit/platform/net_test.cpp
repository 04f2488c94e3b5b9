#include "platform/net.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A connection that cannot be made is a NetworkError, not a timeout, and its facts name the
// attempt, the peer (or the host that did not resolve) and the system's reason.
TEST(NetTest, FailedConnectionReportsTheAttemptThePeerAndTheSystemsReason) {
    struct Case {
        const char* what;
        const char* host;
        std::uint16_t port;
        platform::NetAttempt attempt;
        const char* subject;
    };
    const Case cases[] = {
        // Port 1 (tcpmux) is closed on any test machine.
        {"refused", "127.0.0.1", 1, platform::NetAttempt::Connect, "127.0.0.1:1"},
        {"no host name", "", 25, platform::NetAttempt::Resolve, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        try {
            platform::ConnectTcp(test.host, test.port, 2000);
            ADD_FAILURE() << "connected";
        } catch (const platform::NetworkTimeout& timeout) {
            ADD_FAILURE() << timeout.what();
        } catch (const platform::NetworkError& error) {
            ASSERT_TRUE(error.Attempt().has_value()) << error.what();
            EXPECT_EQ(*error.Attempt(), test.attempt) << error.what();
            EXPECT_EQ(error.Known().subject, test.subject);
            // Windows refuses an empty host name before asking the resolver, so without a code.
            if (test.attempt == platform::NetAttempt::Connect) {
                EXPECT_NE(error.Known().code, 0);
            }
            EXPECT_FALSE(error.Known().systemText.empty());
            EXPECT_EQ(error.Rejection(), platform::TlsRejection::None);
        }
    }
}

}  // namespace
