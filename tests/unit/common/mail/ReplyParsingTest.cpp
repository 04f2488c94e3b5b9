// Splitting the received bytes into replies, and the error that carries a refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "mail/SmtpClient.h"

namespace {

// One table row: the bytes received, the reply code and text lines TakeReply should yield, and the
// bytes it should leave in the buffer.
struct ReplyCase {
    const char* name;
    std::string received;
    int code;
    std::vector<std::string> lines;
    std::string left;  // what stays in the buffer for the next reply
};

class TakeReplyTest : public testing::TestWithParam<ReplyCase> {};

// TakeReply consumes one reply from the front of the string it is given, so the test parses a copy
// and then checks what is left in it.
TEST_P(TakeReplyTest, TakesOneCompleteReply) {
    const ReplyCase& c = GetParam();
    std::string received = c.received;
    const auto reply = TakeReply(received);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->code, c.code);
    EXPECT_EQ(reply->lines, c.lines);
    EXPECT_EQ(received, c.left);
}

// The text lines lose the code and its separator. A code with nothing after it yields one empty
// line, and a bare line feed ends a line just as CR LF does. The last case shows that only the
// first of two replies is taken.
INSTANTIATE_TEST_SUITE_P(
    Replies, TakeReplyTest,
    testing::Values(
        ReplyCase{"SingleLine", "250 2.0.0 Ok\r\n", 250, {"2.0.0 Ok"}, ""},
        ReplyCase{"MultiLine",
                  "250-host\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n",
                  250,
                  {"host", "STARTTLS", "AUTH LOGIN"},
                  ""},
        ReplyCase{"BareLineFeed", "220 bereit\n", 220, {"bereit"}, ""},
        ReplyCase{"CodeOnly", "221\r\n", 221, {""}, ""},
        ReplyCase{
            "FollowingReplyStays", "334 VXNlcg==\r\n235 ok\r\n", 334, {"VXNlcg=="}, "235 ok\r\n"}),
    CaseName());

// An incomplete reply, including a multi-line one whose last line has no terminator yet, yields
// nullopt and leaves the buffer byte for byte as it was, so more received data can be appended to
// it.
TEST(TakeReplyTest, IncompleteReplyWaitsAndKeepsTheBytes) {
    for (std::string received : {"", "250", "250 Ok", "250-host\r\n250 AU"}) {
        const std::string before = received;
        EXPECT_FALSE(TakeReply(received).has_value()) << before;
        EXPECT_EQ(received, before);
    }
}

// Refused: no three-digit code, a code followed by neither a space nor a hyphen, and a
// continuation line followed by a line without a code.
TEST(TakeReplyTest, LineThatIsNoReplyIsAnError) {
    for (std::string received : {"hello\r\n", "25 x\r\n", "250x\r\n", "250-a\r\nxyz\r\n"}) {
        EXPECT_THROW(TakeReply(received), SmtpError) << received;
    }
}

// The code and a space come first, and further lines are joined with CR LF. With one empty line
// only the code remains, with no trailing space.
TEST(SmtpReplyErrorTest, MessageNamesTheCodeBeforeTheReplyText) {
    EXPECT_STREQ(SmtpReplyError(SmtpReply{550, {"5.1.1 Nein", "wirklich nicht"}}).what(),
                 "550 5.1.1 Nein\r\nwirklich nicht");
    EXPECT_STREQ(SmtpReplyError(SmtpReply{554, {""}}).what(), "554");
}

// With a filter given, the refused line appears in the message with its control bytes escaped and
// the masked part shown as ***.
TEST(TakeReplyTest, LineThatIsNoReplyIsShownThroughTheFilter) {
    std::string received = "\x1B]0;pwned\x07 c2VjcmV0\r\n";
    try {
        TakeReply(received, ServerTextFilter({"user", "secret"}));
        FAIL() << "no error";
    } catch (const SmtpError& error) {
        EXPECT_STREQ(error.what(), "Ungültige Antwort des SMTP-Servers: \\x1B]0;pwned\\x07 ***");
    }
}

}  // namespace
