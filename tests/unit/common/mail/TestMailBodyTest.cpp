/*
 * Checks that a test mail is marked as such. FormatTestMailBody puts TestMailFirstLine for the
 * host and an empty line before the filled template. FormatTestMailSubject puts "[Test] " before
 * the filled subject.
 */
#include "mail/TestMailBody.h"

#include <gtest/gtest.h>

#include <string>

#include "mail/MailTemplate.h"

namespace {

const std::string Minus = "\xE2\x88\x92 ";

// %c becomes a sample list headed by a note that it is no real change, with lines starting with "+
// " and with the Minus prefix. %h takes the given host and %s the path. A placeholder the template
// does not know throws FormatError.
TEST(FormatTestMailBodyTest, ShowsAMarkedSampleListAndOtherwiseTheTemplate) {
    const std::string mark = TestMailFirstLine("srv7") + "\r\n\r\n";
    const std::string body = FormatTestMailBody("Liste:\r\n%c", "/srv/q", "srv7");
    EXPECT_EQ(
        body.find(mark + "Liste:\r\n(Beispiel einer Liste, keine echte Änderung)\r\n+ Beispiel"),
        0u)
        << body;
    EXPECT_NE(body.find("\r\n" + Minus), std::string::npos) << body;
    EXPECT_EQ(FormatTestMailBody("Änderung auf %h in %s", "/srv/q", "srv7"),
              mark + "Änderung auf srv7 in /srv/q");
    EXPECT_THROW(FormatTestMailBody("%d", "/srv/q", "srv7"), FormatError);
    // Without a name given, this computer's.
    EXPECT_NE(FormatTestMailBody("%h", "/srv/q"), "");
}

// The first line holds "Testmail" and the host, on one line. Once it and the empty line are
// removed, exactly what the template alone gives remains.
TEST(FormatTestMailBodyTest, BodyAndSubjectCannotBeTakenForAnAlarm) {
    const std::string first = TestMailFirstLine("SRV-07");
    EXPECT_NE(first.find("Testmail"), std::string::npos) << first;
    EXPECT_NE(first.find("SRV-07"), std::string::npos) << first;
    EXPECT_EQ(first.find_first_of("\r\n"), std::string::npos) << "one line";
    // The same first line as a change mail's, once the mark is taken away.
    EXPECT_EQ(FormatTestMailBody("Quarantäne auf %h geändert", "/q", "SRV-07")
                  .rfind(first + "\r\n\r\nQuarantäne auf SRV-07 geändert", 0),
              0u);
    EXPECT_EQ(FormatTestMailSubject("Quarvis: Änderung auf %h", "SRV-07"),
              "[Test] Quarvis: Änderung auf SRV-07");
}

}  // namespace
