// The message text as it goes over the wire, and its date.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "mail/SmtpClient.h"

namespace {

// Everything after the first blank line; every composed message has one.
std::string BodyOf(const std::string& message) {
    return message.substr(message.find("\r\n\r\n") + 4);
}

// Returns the whole header line, name included, or "" when it is missing. A match must follow a
// CRLF or begin the message, so "To" cannot match inside another header's name.
std::string HeaderLine(const std::string& message, const std::string& name) {
    const auto start = message.find("\r\n" + name + ": ");
    if (start == std::string::npos && message.rfind(name + ": ", 0) != 0) {
        return {};
    }
    const auto begin = start == std::string::npos ? 0 : start + 2;
    return message.substr(begin, message.find("\r\n", begin) - begin);
}

// Standard Base64: characters outside the alphabet, such as "=" padding, are skipped. Each
// remaining one adds six bits, and a byte is emitted once eight are held. For "QQ==", the value 16
// twice gives 1040 after 12 bits, and 1040 >> 4 is 65, "A".
std::string DecodeBase64(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const auto value = alphabet.find(c);
        if (value == std::string::npos) {
            continue;  // padding
        }
        buffer = buffer << 6 | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(buffer >> bits & 0xFF);
        }
    }
    return out;
}

// The fields are sender, recipients, subject and body, in that order.
MailMessage Message(const std::string& body, const std::string& subject = "Betreff") {
    return {"a@example.org", "b@example.org", subject, body};
}

TEST(ComposeMessageTest, WritesTheHeadersAndEndsEveryLineWithCrLf) {
    const std::string message =
        ComposeMessage({"Quarvis <q@example.org>", "admin@example.org", "Änderung", "Text\n"},
                       "Tue, 16 Aug 2011 13:55:35 +0200", "<1.2@host>");

    // The Date header must come first, carrying exactly the text passed in.
    EXPECT_EQ(message.rfind("Date: Tue, 16 Aug 2011 13:55:35 +0200\r\n", 0), 0u);
    EXPECT_EQ(HeaderLine(message, "From"), "From: Quarvis <q@example.org>");
    EXPECT_EQ(HeaderLine(message, "To"), "To: admin@example.org");
    EXPECT_EQ(HeaderLine(message, "Message-ID"), "Message-ID: <1.2@host>");
    EXPECT_EQ(HeaderLine(message, "MIME-Version"), "MIME-Version: 1.0");
    EXPECT_EQ(HeaderLine(message, "Content-Type"), "Content-Type: text/plain; charset=utf-8");
    EXPECT_EQ(HeaderLine(message, "Content-Transfer-Encoding"),
              "Content-Transfer-Encoding: quoted-printable");
    EXPECT_EQ(HeaderLine(message, "Auto-Submitted"), "Auto-Submitted: auto-generated");
    EXPECT_EQ(BodyOf(message), "Text\r\n");
    // Every LF must follow a CR and every CR precede an LF, across headers and body alike.
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\n') {
            ASSERT_TRUE(i > 0 && message[i - 1] == '\r') << "bare LF at " << i;
        }
        if (message[i] == '\r') {
            ASSERT_TRUE(i + 1 < message.size() && message[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    // No NUL and no byte above 127: headers and body must both reach the wire as 7-bit text.
    for (char c : message) {
        ASSERT_GT(static_cast<unsigned char>(c), 0u);
        ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "8-bit byte in the message";
    }
}

TEST(ComposeMessageTest, NoMessageIdHeaderWithoutAnId) {
    // With no third argument, no Message-ID header is written at all.
    EXPECT_EQ(HeaderLine(ComposeMessage(Message("x"), "date"), "Message-ID"), "");
}

struct BodyCase {
    const char* name;
    std::string body;
    std::string sent;  // the body part after the blank line
};

class ComposeBodyTest : public testing::TestWithParam<BodyCase> {};

TEST_P(ComposeBodyTest, SendsTheBodyAsItMustGoOverTheWire) {
    EXPECT_EQ(BodyOf(ComposeMessage(Message(GetParam().body), "date")), GetParam().sent);
}

// Lone CR or LF becomes CRLF, and a final CRLF is added when missing. A leading dot is doubled.
// Non-ASCII bytes, "=" and a blank or tab before a line end become =XX escapes.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ComposeBodyTest,
    testing::Values(BodyCase{"Empty", "", ""}, BodyCase{"NoFinalLineBreak", "eins", "eins\r\n"},
                    BodyCase{"LineFeeds", "eins\nzwei\n", "eins\r\nzwei\r\n"},
                    BodyCase{"CarriageReturns", "eins\rzwei", "eins\r\nzwei\r\n"},
                    BodyCase{"MixedLineEnds", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
                    BodyCase{"EmptyLinesKept", "a\n\n\nb", "a\r\n\r\n\r\nb\r\n"},
                    BodyCase{"LeadingDotsStuffed", ".a\n..b\n.\nc.d",
                             "..a\r\n...b\r\n..\r\nc.d\r\n"},
                    BodyCase{"NonAsciiEncoded", "Änderung €", "=C3=84nderung =E2=82=AC\r\n"},
                    BodyCase{"EqualsSignEncoded", "a=b", "a=3Db\r\n"},
                    BodyCase{"TrailingBlanksEncoded", "a \nb\t\n c", "a=20\r\nb=09\r\n c\r\n"}),
    CaseName());

// Encoded, this line is 100 + 6 + 300 = 406 characters, which soft breaks must spread over lines
// of at most 76.
TEST(ComposeMessageTest, LongLinesGetSoftBreaksWithinSeventySixCharacters) {
    const std::string line = std::string(100, 'x') + "Ä" + std::string(100, '=');
    const std::string body = BodyOf(ComposeMessage(Message(line), "date"));

    // Undo only the soft breaks: what is left must be the line's plain encoding.
    std::string decoded;
    std::size_t start = 0;
    while (start < body.size()) {
        const auto end = body.find("\r\n", start);
        const std::string sent = body.substr(start, end - start);
        EXPECT_LE(sent.size(), 76u) << sent;
        // A trailing "=" can only be a soft break, since a literal "=" is always sent as "=3D".
        const bool softBreak = !sent.empty() && sent.back() == '=';
        decoded += softBreak ? sent.substr(0, sent.size() - 1) : sent;
        if (!softBreak) {
            decoded += "\n";
        }
        start = end + 2;
    }
    std::string encoded = std::string(100, 'x') + "=C3=84";
    for (int i = 0; i < 100; ++i) {
        encoded += "=3D";
    }
    // Matching the unbroken encoding also shows that no break fell inside an =XX escape.
    EXPECT_EQ(decoded, encoded + "\n");
}

TEST(ComposeMessageTest, AsciiSubjectIsSentAsItIs) {
    EXPECT_EQ(HeaderLine(ComposeMessage(Message("x", "Quarantaene: 2 Dateien"), "date"), "Subject"),
              "Subject: Quarantaene: 2 Dateien");
}

// Characters of two, three and four bytes plus 60 x's make the subject too long for one encoded
// word.
TEST(ComposeMessageTest, NonAsciiSubjectBecomesEncodedWordsThatKeepCharactersWhole) {
    const std::string subject = "Quarantäne geändert – ÄÖÜ äöü ß € 😀 " + std::string(60, 'x');
    const std::string message = ComposeMessage(Message("x", subject), "date");
    const std::string headers = message.substr(0, message.find("\r\n\r\n") + 2);
    const auto start = headers.find("Subject: ") + 9;
    const auto end = headers.find("\r\nMIME-Version");

    std::string decoded;
    std::string folded = headers.substr(start, end - start);
    int words = 0;
    for (std::size_t at = 0; (at = folded.find("=?UTF-8?B?", at)) != std::string::npos;) {
        const auto close = folded.find("?=", at + 10);
        ASSERT_NE(close, std::string::npos);
        // An encoded word, from "=?" to "?=", may be at most 75 characters.
        ASSERT_LE(close + 2 - at, 75u) << "encoded word too long";
        const std::string part = DecodeBase64(folded.substr(at + 10, close - at - 10));
        ASSERT_FALSE(part.empty());
        // A first byte of the form 10xxxxxx would be a continuation byte, meaning a character was
        // split between two words.
        EXPECT_NE(static_cast<unsigned char>(part.front()) & 0xC0, 0x80)
            << "word splits a character";
        decoded += part;
        ++words;
        at = close + 2;
    }
    EXPECT_GT(words, 1);
    EXPECT_EQ(decoded, subject);
}

TEST(ComposeMessageTest, NonAsciiDisplayNameIsEncodedAndTheAddressKept) {
    const std::string from = HeaderLine(
        ComposeMessage({"Prüfer <p@example.org>", "b@example.org", "s", ""}, "date"), "From");
    ASSERT_EQ(from.rfind("From: =?UTF-8?B?", 0), 0u) << from;
    EXPECT_EQ(from.substr(from.size() - 16), " <p@example.org>");
    const auto wordEnd = from.find("?=");
    // The name's Base64 text starts after "From: =?UTF-8?B?", which is 16 characters.
    EXPECT_EQ(DecodeBase64(from.substr(16, wordEnd - 16)), "Prüfer");
}

TEST(ComposeMessageTest, SeveralRecipientsShareTheToHeaderOnePerLine) {
    const std::string message = ComposeMessage(
        {"q@example.org", "a@example.org; Prüfer <p@example.org>,", "s", ""}, "date");
    const auto start = message.find("\r\nTo: ") + 2;
    const std::string to = message.substr(start, message.find("\r\nSubject: ") - start);
    // The trailing comma adds no empty entry. The second recipient moves to a continuation line
    // that starts with a blank, with its display name encoded.
    ASSERT_EQ(to.rfind("To: a@example.org,\r\n =?UTF-8?B?", 0), 0u) << to;
    EXPECT_EQ(to.substr(to.size() - 16), " <p@example.org>");
}

TEST(ComposeMessageTest, LineBreakInAHeaderFieldIsRefused) {
    const MailMessage valid = Message("Text");
    // CR alone, LF alone and CRLF are each refused in sender, recipients and subject.
    for (const char* lineBreak : {"\r", "\n", "\r\n"}) {
        const std::string injected =
            std::string("x@example.org") + lineBreak + "Bcc: y@example.org";
        MailMessage from = valid, to = valid, subject = valid;
        from.from = injected;
        to.to = injected;
        subject.subject = injected;
        EXPECT_THROW(ComposeMessage(from, "date"), SmtpError);
        EXPECT_THROW(ComposeMessage(to, "date"), SmtpError);
        EXPECT_THROW(ComposeMessage(subject, "date"), SmtpError);
    }
}

struct DateCase {
    const char* name;
    const char* timeZone;  // POSIX TZ rule, so no time zone database is needed
    std::time_t when;
    const char* expected;
};

class FormatMailDateTest : public testing::TestWithParam<DateCase> {
  protected:
    // Keeps any existing TZ and sets the case's rule; tzset makes local time conversion pick it
    // up.
    void SetUp() override {
        if (const char* old = std::getenv("TZ")) {
            oldTimeZone_ = old;
            hadTimeZone_ = true;
        }
        ::setenv("TZ", GetParam().timeZone, 1);
        ::tzset();
    }
    // Restores the old TZ, or removes it if none was set, so later tests see the zone they started
    // with.
    void TearDown() override {
        if (hadTimeZone_) {
            ::setenv("TZ", oldTimeZone_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

  private:
    std::string oldTimeZone_;
    // Tells an unset TZ apart from one that was set to an empty value.
    bool hadTimeZone_ = false;
};

TEST_P(FormatMailDateTest, FormatsLocalTimeWithItsOffset) {
    EXPECT_EQ(FormatMailDate(GetParam().when), GetParam().expected);
}

// 1313495735 is 11:55:35 UTC on 16 Aug 2011, as the Utc case shows, and 1293840000 is midnight UTC
// on 1 Jan 2011. POSIX rules give the offset with its sign inverted: "CET-1" is +0100, and "EST5"
// is −0500, which moves the second instant back into 2010.
INSTANTIATE_TEST_SUITE_P(Zones, FormatMailDateTest,
                         testing::Values(DateCase{"BerlinSummer", "CET-1CEST,M3.5.0,M10.5.0/3",
                                                  1313495735, "Tue, 16 Aug 2011 13:55:35 +0200"},
                                         DateCase{"BerlinWinter", "CET-1CEST,M3.5.0,M10.5.0/3",
                                                  1293840000, "Sat, 01 Jan 2011 01:00:00 +0100"},
                                         DateCase{"Utc", "UTC0", 1313495735,
                                                  "Tue, 16 Aug 2011 11:55:35 +0000"},
                                         DateCase{"WestOfUtcOverTheYearEnd", "EST5", 1293840000,
                                                  "Fri, 31 Dec 2010 19:00:00 -0500"},
                                         DateCase{"HalfHourOffset", "IST-5:30", 1293840000,
                                                  "Sat, 01 Jan 2011 05:30:00 +0530"}),
                         CaseName());

}  // namespace
