#include "mail/TestMailBody.h"

#include <gtest/gtest.h>

#include <string>

#include "mail/MailTemplate.h"

namespace {

const std::string Minus = "\xE2\x88\x92 ";

TEST(FormatTestMailBodyTest, ShowsAMarkedSampleListAndOtherwiseTheTemplate) {
    const std::string body = FormatTestMailBody("Liste:\r\n%c", "/srv/q", "srv7");
    EXPECT_EQ(body.find("Liste:\r\n" + std::string(TestMailSampleHeading) + "\r\n+ Beispiel"), 0u)
        << body;
    EXPECT_NE(body.find("\r\n" + Minus), std::string::npos) << body;
    EXPECT_EQ(FormatTestMailBody("Änderung auf %h in %s", "/srv/q", "srv7"),
              "Änderung auf srv7 in /srv/q");
    EXPECT_THROW(FormatTestMailBody("%d", "/srv/q", "srv7"), FormatError);
    // Without a name given, this computer's.
    EXPECT_NE(FormatTestMailBody("%h", "/srv/q"), "");
}

}  // namespace
