// The client's settings; the dialogue itself is covered end to end against a real server in
// tests/e2e/common/mail, the pieces it is made of beside this file.
#include <gtest/gtest.h>

#include <stdexcept>

#include "mail/SmtpClient.h"

namespace {

TEST(TlsModeFromIndexTest, MapsTheFourListPositionsAndRefusesOthers) {
    EXPECT_EQ(TlsModeFromIndex(0), TlsMode::None);
    EXPECT_EQ(TlsModeFromIndex(1), TlsMode::Implicit);
    EXPECT_EQ(TlsModeFromIndex(2), TlsMode::RequireStartTls);
    EXPECT_EQ(TlsModeFromIndex(3), TlsMode::ExplicitStartTls);
    EXPECT_THROW(TlsModeFromIndex(-1), std::invalid_argument);
    EXPECT_THROW(TlsModeFromIndex(4), std::invalid_argument);
}

}  // namespace
