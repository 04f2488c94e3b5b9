// Message composition and reply parsing of the SMTP client; the dialogue itself is covered end
// to end against a real server in tests/e2e/smtp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "SmtpClient.h"

namespace {

// Takes each test name from the case's name field, so those names must be valid gtest names.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& instance) const {
        return instance.param.name;
    }
};

std::string BodyOf(const std::string& message) {
    // Everything after the first blank line; the 4 skips the CRLF CRLF itself.
    return message.substr(message.find("\r\n\r\n") + 4);
}

std::string HeaderLine(const std::string& message, const std::string& name) {
    // The leading CRLF in the search keeps a name from matching inside another header's value.
    const auto start = message.find("\r\n" + name + ": ");
    // Not found after a line end and not at the very start: the header is absent and the result is
    // empty.
    if (start == std::string::npos && message.rfind(name + ": ", 0) != 0) {
        return {};
    }
    const auto begin = start == std::string::npos ? 0 : start + 2;
    // Returns the whole first line, name included; a folded continuation is not part of it.
    return message.substr(begin, message.find("\r\n", begin) - begin);
}

// Each alphabet character adds 6 bits, and whenever 8 or more are pending, the oldest 8 become a
// byte; '=' and any other character are skipped. Two characters, for example, give 12 bits: one
// byte, with 4 bits carried over.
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
            // Shifting by the remaining count and masking picks the oldest pending 8 bits; higher
            // bits are left over from earlier bytes.
            out += static_cast<char>(buffer >> bits & 0xFF);
        }
    }
    return out;
}

// Fields in MailMessage order: sender, recipient, subject, body.
MailMessage Message(const std::string& body, const std::string& subject = "Betreff") {
    return {"a@example.org", "b@example.org", subject, body};
}

struct ReplyCase {
    const char* name;
    std::string received;
    int code;
    std::vector<std::string> lines;
    std::string left;  // what stays in the buffer for the next reply
};

class TakeReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(TakeReplyTest, TakesOneCompleteReply) {
    const ReplyCase& c = GetParam();
    // A copy, because TakeReply removes the reply it takes from the buffer.
    std::string received = c.received;
    const auto reply = TakeReply(received);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->code, c.code);
    EXPECT_EQ(reply->lines, c.lines);
    EXPECT_EQ(received, c.left);
}

// Continuation lines carry a hyphen after the code and the last line a blank. A bare LF also ends
// a line, a code alone gives one empty line, and bytes after the first reply stay for the next
// call.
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

TEST(TakeReplyTest, IncompleteReplyWaitsAndKeepsTheBytes) {
    // Without a line end a reply is incomplete, and a multi-line reply is incomplete until its
    // last line has arrived.
    for (std::string received : {"", "250", "250 Ok", "250-host\r\n250 AU"}) {
        const std::string before = received;
        EXPECT_FALSE(TakeReply(received).has_value()) << before;
        // An incomplete reply leaves the buffer exactly as it was.
        EXPECT_EQ(received, before);
    }
}

TEST(TakeReplyTest, LineThatIsNoReplyIsAnError) {
    // Each of these throws: no code, a two-digit code, a code followed by neither blank nor
    // hyphen, and a continuation followed by a line without a code.
    for (std::string received : {"hello\r\n", "25 x\r\n", "250x\r\n", "250-a\r\nxyz\r\n"}) {
        EXPECT_THROW(TakeReply(received), SmtpError) << received;
    }
}

TEST(SmtpReplyErrorTest, MessageNamesTheCodeBeforeTheReplyText) {
    // The code, a blank and the first line come first, with further lines joined by CRLF; when the
    // only line is empty, the code stands alone.
    EXPECT_STREQ(SmtpReplyError(SmtpReply{550, {"5.1.1 Nein", "wirklich nicht"}}).what(),
                 "550 5.1.1 Nein\r\nwirklich nicht");
    EXPECT_STREQ(SmtpReplyError(SmtpReply{554, {""}}).what(), "554");
}

TEST(TakeReplyTest, LineThatIsNoReplyIsShownThroughTheFilter) {
    // A terminal control sequence and a token; the filter built from the login escapes the
    // controls and masks the token.
    std::string received = "\x1B]0;pwned\x07 c2VjcmV0\r\n";
    try {
        TakeReply(received, ServerTextFilter("user", "secret"));
        FAIL() << "no error";
    } catch (const SmtpError& error) {
        EXPECT_STREQ(error.what(), "Ungültige Antwort des SMTP-Servers: \\x1B]0;pwned\\x07 ***");
    }
}

struct MailboxCase {
    const char* name;
    std::string text;
    std::string address;  // empty: refused
    std::string displayName;
    bool needsSmtpUtf8;
};

class ParseMailboxTest : public testing::TestWithParam<MailboxCase> {};

TEST_P(ParseMailboxTest, AcceptsOneMailboxAndRefusesAnythingElse) {
    const MailboxCase& c = GetParam();
    // An empty expected address marks a case that must be refused.
    if (c.address.empty()) {
        try {
            ParseMailbox(c.text, "Empfänger");
            FAIL() << "accepted: " << c.text;
        } catch (const SmtpError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("Das Feld \"Empfänger\" enthält ", 0), 0u) << message;
            // What the message shows of the setting cannot break a line or hide text.
            EXPECT_EQ(message.find_first_of(std::string("\r\n\0\x1B", 4)), std::string::npos);
        }
        return;
    }
    const Mailbox mailbox = ParseMailbox(c.text, "Empfänger");
    EXPECT_EQ(mailbox.address, c.address);
    EXPECT_EQ(mailbox.displayName, c.displayName);
    EXPECT_EQ(mailbox.needsSmtpUtf8, c.needsSmtpUtf8);
}

// Accepted: a bare address, one in angle brackets with or without a display name, quoted local
// parts and address literals; non-ASCII in the local part or domain sets needsSmtpUtf8. Refused:
// text after the address, control characters, bad dots and label hyphens, an out-of-range IPv4
// literal, non-UTF-8 bytes and a local part over 64 characters.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseMailboxTest,
    testing::Values(
        MailboxCase{"Plain", "admin@example.org", "admin@example.org", "", false},
        MailboxCase{"BlanksAround", "  admin@example.org\t", "admin@example.org", "", false},
        MailboxCase{"DisplayName", "Quarvis Dienst <dienst@example.org>", "dienst@example.org",
                    "Quarvis Dienst", false},
        MailboxCase{"QuotedDisplayName", "\"Müller, Hans\" <hans@example.org>", "hans@example.org",
                    "Müller, Hans", false},
        MailboxCase{"BracketsOnly", "<nur@example.org>", "nur@example.org", "", false},
        MailboxCase{"SingleLabelDomain", "admin@localhost", "admin@localhost", "", false},
        MailboxCase{"AtomCharacters", "a.b+c_d-e'f@mail-1.example.org",
                    "a.b+c_d-e'f@mail-1.example.org", "", false},
        MailboxCase{"QuotedLocalPart", "\"a@b\"@example.org", "\"a@b\"@example.org", "", false},
        MailboxCase{"AddressLiteral", "root@[192.0.2.1]", "root@[192.0.2.1]", "", false},
        MailboxCase{"Ipv6Literal", "root@[IPv6:2001:db8::1]", "root@[IPv6:2001:db8::1]", "", false},
        MailboxCase{"NonAsciiLocalPart", "jörg@example.org", "jörg@example.org", "", true},
        MailboxCase{"NonAsciiDomain", "admin@bücher.example", "admin@bücher.example", "", true},
        MailboxCase{"Empty", "", "", "", false}, MailboxCase{"OnlyBlanks", "   ", "", "", false},
        MailboxCase{"EmptyBrackets", "Admin <>", "", "", false},
        MailboxCase{"InjectedParameters", "admin@localhost> NOTIFY=NEVER ORCPT=rfc822;x@y <z", "",
                    "", false},
        MailboxCase{"ParameterAfterAddress", "admin@localhost NOTIFY=NEVER", "", "", false},
        MailboxCase{"ClosingBracketInside", "<admin@localhost> SIZE=1>", "", "", false},
        MailboxCase{"Nul", std::string("admin@local\0host", 16), "", "", false},
        MailboxCase{"LineBreak", "admin@localhost\r\nRCPT TO:<x@y>", "", "", false},
        MailboxCase{"ControlInDisplayName", "Ad\x1Bmin <admin@localhost>", "", "", false},
        MailboxCase{"BracketInDisplayName", "a<b <admin@localhost>", "", "", false},
        MailboxCase{"NoAt", "admin", "", "", false},
        MailboxCase{"NoLocalPart", "@example.org", "", "", false},
        MailboxCase{"NoDomain", "admin@", "", "", false},
        MailboxCase{"DoubleDot", "a..b@example.org", "", "", false},
        MailboxCase{"TrailingDot", "a.@example.org", "", "", false},
        MailboxCase{"BlankInQuotedLocalPart", "\"a b\"@example.org", "", "", false},
        MailboxCase{"HyphenAtLabelEdge", "a@-example.org", "", "", false},
        MailboxCase{"BadIpv4Literal", "a@[300.1.1.1]", "", "", false},
        MailboxCase{"NotUtf8", "j\xF6rg@example.org", "", "", false},
        MailboxCase{"LocalPartOver64", std::string(65, 'a') + "@example.org", "", "", false}),
    CaseName());

TEST(CheckMailAddressesTest, NamesTheFieldThatIsWrong) {
    try {
        // An empty recipient is reported as having no address, without quoting the field.
        CheckMailAddresses({"quarvis@example.org", "", "Betreff", ""});
        FAIL() << "empty recipient accepted";
    } catch (const SmtpError& error) {
        EXPECT_STREQ(error.what(), "Das Feld \"Empfänger\" enthält keine Mailadresse.");
    }
    try {
        // A blank outside quotes makes the sender invalid, and the sender's text is quoted in the
        // error.
        CheckMailAddresses({"x y@example.org", "admin@example.org", "Betreff", ""});
        FAIL() << "sender with a blank accepted";
    } catch (const SmtpError& error) {
        EXPECT_STREQ(error.what(),
                     "Das Feld \"Sender\" enthält keine gültige Mailadresse: \"x y@example.org\"");
    }
    try {
        // Only the bad entry of the list is quoted, not the whole field.
        CheckMailAddresses({"quarvis@example.org", "a@example.org; x y@example.org", "B", ""});
        FAIL() << "a list with an invalid entry accepted";
    } catch (const SmtpError& error) {
        EXPECT_STREQ(
            error.what(),
            "Das Feld \"Empfänger\" enthält keine gültige Mailadresse: \"x y@example.org\"");
    }
    try {
        // Separators and blanks alone leave no entry, which gives the same error as an empty
        // field.
        CheckMailAddresses({"quarvis@example.org", " , ;", "Betreff", ""});
        FAIL() << "a list of empty entries accepted";
    } catch (const SmtpError& error) {
        EXPECT_STREQ(error.what(), "Das Feld \"Empfänger\" enthält keine Mailadresse.");
    }
}

struct AddressListCase {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
};

class SplitAddressListTest : public testing::TestWithParam<AddressListCase> {};

TEST_P(SplitAddressListTest, SplitsAtSeparatorsOutsideQuotesAndBrackets) {
    // Comma and semicolon separate only outside double quotes and angle brackets. A
    // backslash-escaped quote does not end a quoted name, and entries left empty after trimming
    // are dropped.
    EXPECT_EQ(SplitAddressList(GetParam().text), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SplitAddressListTest,
    testing::Values(
        AddressListCase{"One", "admin@example.org", {"admin@example.org"}},
        AddressListCase{
            "Comma", "a@example.org, b@example.org", {"a@example.org", "b@example.org"}},
        AddressListCase{
            "Semicolon", "a@example.org;b@example.org", {"a@example.org", "b@example.org"}},
        AddressListCase{"EmptyEntriesDropped", " ,a@example.org,, ;", {"a@example.org"}},
        AddressListCase{"Nothing", "", {}},
        AddressListCase{"CommaInQuotedName",
                        "\"Müller, Hans\" <h@example.org>, b@example.org",
                        {"\"Müller, Hans\" <h@example.org>", "b@example.org"}},
        AddressListCase{"SeparatorsInQuotedLocalPart",
                        "<\"a,b;c\"@example.org>;d@example.org",
                        {"<\"a,b;c\"@example.org>", "d@example.org"}},
        AddressListCase{"EscapedQuoteInName",
                        "\"a\\\", b\" <a@example.org>, c@example.org",
                        {"\"a\\\", b\" <a@example.org>", "c@example.org"}}),
    CaseName());

// Server text as every message shows it.
TEST(ServerTextFilterTest, MasksTheLoginEscapesControlsAndBoundsTheText) {
    // Built from the login name and password so that it can hide them in server text.
    const ServerTextFilter filter("quarvis", "Gehe1m!");
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"5.7.8 Authentication failed", "5.7.8 Authentication failed"},
        // The forms AUTH LOGIN sends, echoed back, and the clear ones.
        {"unknown command R2VoZTFtIQ== and cXVhcnZpcw==", "unknown command *** and ***"},
        {"user quarvis password Gehe1m!", "user *** password ***"},
        {"\x1B[2J\x1B[1;1Hbell\x07 bare\rcr del\x7F",
         "\\x1B[2J\\x1B[1;1Hbell\\x07 bare\\rcr del\\x7F"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"bidi \xE2\x80\xAEtxt.exe", "bidi \\u{202E}txt.exe"},
        {"not utf-8 \xFF", "not utf-8 \\xFF"},
        {"Grüße", "Grüße"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filter.Printable(c.text), c.shown) << c.text;
    }
    const std::string shown = filter.Printable(std::string(10000, 'A'));
    // Ten thousand characters are cut to at most 500 bytes with a marker at the end; the marker's
    // last 12 bytes hold 11 characters, since the umlaut takes two.
    EXPECT_LE(shown.size(), 500u);
    EXPECT_EQ(shown.substr(shown.size() - 12), "...gekürzt]") << shown;
    // A cut never splits an escape or a character.
    const std::string escapes = filter.Printable(std::string(1000, '\x1B'));
    // The four bytes before the marker must be one whole \x1B escape, not a piece of one.
    EXPECT_EQ(escapes.substr(escapes.find(" [...") - 4, 4), "\\x1B");
    std::string manyUmlauts;
    for (int i = 0; i < 1000; ++i) {
        manyUmlauts += "ü";
    }
    const std::string umlauts = filter.Printable(manyUmlauts);
    // Each ü is two bytes, so an even cut position means the cut falls between characters.
    EXPECT_EQ(umlauts.find(" [...") % 2, 0u) << umlauts;
}

TEST(ServerTextFilterTest, ReplyKeepsItsCodeAndABoundedNumberOfLines) {
    const ServerTextFilter filter("quarvis", "Gehe1m!");
    // The shown reply keeps the code, masks the value in the first line, keeps at most 10 of the
    // ten thousand lines and ends with a cut marker. Its error text also stays within 600 bytes.
    SmtpReply reply{554, std::vector<std::string>(10000, "Zeile")};
    reply.lines[0] = "R2VoZTFtIQ==";
    const SmtpReply shown = filter.Printable(reply);
    EXPECT_EQ(shown.code, 554);
    EXPECT_EQ(shown.lines.front(), "***");
    EXPECT_LE(shown.lines.size(), 10u);
    EXPECT_NE(shown.lines.back().find("gekürzt"), std::string::npos);
    EXPECT_LE(std::string(SmtpReplyError(shown).what()).size(), 600u);
}

TEST(TlsModeFromIndexTest, MapsTheFourListPositionsAndRefusesOthers) {
    // Positions 0 to 3 map in list order; anything outside throws invalid_argument.
    EXPECT_EQ(TlsModeFromIndex(0), TlsMode::None);
    EXPECT_EQ(TlsModeFromIndex(1), TlsMode::Implicit);
    EXPECT_EQ(TlsModeFromIndex(2), TlsMode::RequireStartTls);
    EXPECT_EQ(TlsModeFromIndex(3), TlsMode::ExplicitStartTls);
    EXPECT_THROW(TlsModeFromIndex(-1), std::invalid_argument);
    EXPECT_THROW(TlsModeFromIndex(4), std::invalid_argument);
}

TEST(ComposeMessageTest, WritesTheHeadersAndEndsEveryLineWithCrLf) {
    // The third argument supplies the Message-ID, and the body's bare LF must come out as CRLF.
    const std::string message =
        ComposeMessage({"Quarvis <q@example.org>", "admin@example.org", "Änderung", "Text\n"},
                       "Tue, 16 Aug 2011 13:55:35 +0200", "<1.2@host>");

    // Date must be the first header, since the check is anchored at position 0.
    EXPECT_EQ(message.rfind("Date: Tue, 16 Aug 2011 13:55:35 +0200\r\n", 0), 0u);
    EXPECT_EQ(HeaderLine(message, "From"), "From: Quarvis <q@example.org>");
    EXPECT_EQ(HeaderLine(message, "To"), "To: admin@example.org");
    EXPECT_EQ(HeaderLine(message, "Message-ID"), "Message-ID: <1.2@host>");
    EXPECT_EQ(HeaderLine(message, "MIME-Version"), "MIME-Version: 1.0");
    EXPECT_EQ(HeaderLine(message, "Content-Type"), "Content-Type: text/plain; charset=utf-8");
    EXPECT_EQ(HeaderLine(message, "Content-Transfer-Encoding"),
              "Content-Transfer-Encoding: quoted-printable");
    EXPECT_EQ(BodyOf(message), "Text\r\n");
    // Every LF must follow a CR and every CR must precede an LF, in headers and body alike.
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\n') {
            ASSERT_TRUE(i > 0 && message[i - 1] == '\r') << "bare LF at " << i;
        }
        if (message[i] == '\r') {
            ASSERT_TRUE(i + 1 < message.size() && message[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    // No NUL and no 8-bit byte, so the non-ASCII subject must be encoded just as the body is.
    for (char c : message) {
        ASSERT_GT(static_cast<unsigned char>(c), 0u);
        ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "8-bit byte in the message";
    }
}

TEST(ComposeMessageTest, NoMessageIdHeaderWithoutAnId) {
    // Without the third argument no Message-ID header is written, so HeaderLine returns an empty
    // string.
    EXPECT_EQ(HeaderLine(ComposeMessage(Message("x"), "date"), "Message-ID"), "");
}

struct BodyCase {
    const char* name;
    std::string body;
    std::string sent;  // the body part after the blank line
};

class ComposeBodyTest : public testing::TestWithParam<BodyCase> {};

TEST_P(ComposeBodyTest, SendsTheBodyAsItMustGoOverTheWire) {
    // Line ends become CRLF, and a final one is added unless the body is empty. A leading dot is
    // doubled so that no line reads as the end of data. Non-ASCII bytes, the equals sign and a
    // blank or tab before a line end become quoted-printable escapes.
    EXPECT_EQ(BodyOf(ComposeMessage(Message(GetParam().body), "date")), GetParam().sent);
}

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

TEST(ComposeMessageTest, LongLinesGetSoftBreaksWithinSeventySixCharacters) {
    // 100 plain characters, one two-byte letter and 100 equals signs encode to 100 + 6 + 300 = 406
    // characters, more than five lines can hold.
    const std::string line = std::string(100, 'x') + "Ä" + std::string(100, '=');
    const std::string body = BodyOf(ComposeMessage(Message(line), "date"));

    // Undo only the soft breaks: what is left must be the line's plain encoding.
    std::string decoded;
    std::size_t start = 0;
    // Splits at CRLF; a line that ends in '=' is a soft break and joins the next one without a
    // line end.
    while (start < body.size()) {
        const auto end = body.find("\r\n", start);
        const std::string sent = body.substr(start, end - start);
        // At most 76 characters per line, the soft-break sign included.
        EXPECT_LE(sent.size(), 76u) << sent;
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
    // The soft breaks must fall between escapes, so removing them gives back the plain encoding as
    // one line.
    EXPECT_EQ(decoded, encoded + "\n");
}

TEST(ComposeMessageTest, AsciiSubjectIsSentAsItIs) {
    // A subject of plain ASCII goes out unencoded.
    EXPECT_EQ(HeaderLine(ComposeMessage(Message("x", "Quarantaene: 2 Dateien"), "date"), "Subject"),
              "Subject: Quarantaene: 2 Dateien");
}

TEST(ComposeMessageTest, NonAsciiSubjectBecomesEncodedWordsThatKeepCharactersWhole) {
    // Non-ASCII text with an emoji and 60 trailing x's needs more than one encoded word.
    const std::string subject = "Quarantäne geändert – ÄÖÜ äöü ß € 😀 " + std::string(60, 'x');
    const std::string message = ComposeMessage(Message("x", subject), "date");
    // The headers, up to and including the line end of the last one.
    const std::string headers = message.substr(0, message.find("\r\n\r\n") + 2);
    const auto start = headers.find("Subject: ") + 9;
    // The Subject header is taken to end where MIME-Version begins, which takes in its folded
    // lines.
    const auto end = headers.find("\r\nMIME-Version");

    std::string decoded;
    std::string folded = headers.substr(start, end - start);
    int words = 0;
    // 10 is the length of the =?UTF-8?B? opening.
    for (std::size_t at = 0; (at = folded.find("=?UTF-8?B?", at)) != std::string::npos;) {
        const auto close = folded.find("?=", at + 10);
        ASSERT_NE(close, std::string::npos);
        // At most 75 characters per encoded word, the limit for MIME header words.
        ASSERT_LE(close + 2 - at, 75u) << "encoded word too long";
        const std::string part = DecodeBase64(folded.substr(at + 10, close - at - 10));
        ASSERT_FALSE(part.empty());
        // A first byte of the form 10xxxxxx is a UTF-8 continuation byte, meaning the word began
        // inside a character.
        EXPECT_NE(static_cast<unsigned char>(part.front()) & 0xC0, 0x80)
            << "word splits a character";
        decoded += part;
        ++words;
        at = close + 2;
    }
    EXPECT_GT(words, 1);
    // Joined in order, the decoded words must give back the subject unchanged, and more than one
    // word must have been used.
    EXPECT_EQ(decoded, subject);
}

TEST(ComposeMessageTest, NonAsciiDisplayNameIsEncodedAndTheAddressKept) {
    // Only the display name is encoded; the address in angle brackets stays plain ASCII.
    const std::string from = HeaderLine(
        ComposeMessage({"Prüfer <p@example.org>", "b@example.org", "s", ""}, "date"), "From");
    ASSERT_EQ(from.rfind("From: =?UTF-8?B?", 0), 0u) << from;
    // 16 is the length of the blank and bracketed address here, and also of the From opening
    // before the encoded text.
    EXPECT_EQ(from.substr(from.size() - 16), " <p@example.org>");
    const auto wordEnd = from.find("?=");
    EXPECT_EQ(DecodeBase64(from.substr(16, wordEnd - 16)), "Prüfer");
}

TEST(ComposeMessageTest, SeveralRecipientsShareTheToHeaderOnePerLine) {
    // Semicolon and comma both separate, and the trailing comma adds no entry.
    const std::string message = ComposeMessage(
        {"q@example.org", "a@example.org; Prüfer <p@example.org>,", "s", ""}, "date");
    const auto start = message.find("\r\nTo: ") + 2;
    const std::string to = message.substr(start, message.find("\r\nSubject: ") - start);
    // The first address ends its line with a comma, and the next follows on a continuation line
    // that starts with a blank.
    ASSERT_EQ(to.rfind("To: a@example.org,\r\n =?UTF-8?B?", 0), 0u) << to;
    EXPECT_EQ(to.substr(to.size() - 16), " <p@example.org>");
}

TEST(ComposeMessageTest, LineBreakInAHeaderFieldIsRefused) {
    const MailMessage valid = Message("Text");
    for (const char* lineBreak : {"\r", "\n", "\r\n"}) {
        // Each kind of line break, set between an address and a Bcc header.
        const std::string injected =
            std::string("x@example.org") + lineBreak + "Bcc: y@example.org";
        MailMessage from = valid, to = valid, subject = valid;
        from.from = injected;
        to.to = injected;
        subject.subject = injected;
        // Sender, recipient and subject are each refused on their own, with the other fields left
        // valid.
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

// Sets TZ to the case's rule before each test and calls tzset, so that local time conversion uses
// it.
class FormatMailDateTest : public testing::TestWithParam<DateCase> {
  protected:
    void SetUp() override {
        // The old TZ is kept so that TearDown can restore it, or remove TZ if none was set.
        if (const char* old = std::getenv("TZ")) {
            oldTimeZone_ = old;
            hadTimeZone_ = true;
        }
        ::setenv("TZ", GetParam().timeZone, 1);
        ::tzset();
    }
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
    bool hadTimeZone_ = false;
};

TEST_P(FormatMailDateTest, FormatsLocalTimeWithItsOffset) {
    EXPECT_EQ(FormatMailDate(GetParam().when), GetParam().expected);
}

// POSIX TZ rules write the offset with the opposite sign: CET-1 is +0100, its summer rule +0200,
// and IST-5:30 is +0530. Under EST5, the instant that starts a year in UTC falls on the previous
// day and year, at -0500.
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
