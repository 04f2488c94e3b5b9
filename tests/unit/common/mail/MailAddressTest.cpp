// The sender and recipient settings as mailboxes and lists of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "mail/SmtpClient.h"

namespace {

struct MailboxCase {
    const char* name;
    std::string text;
    // The display name expected for an accepted mailbox, empty when the text names none.
    std::string address;  // empty: refused
    std::string displayName;
    // Expected true only where the address itself holds non-ASCII text (NonAsciiLocalPart,
    // NonAsciiDomain).
    bool needsSmtpUtf8;
};

// Runs one test per MailboxCase, each named by CaseName after the case's name.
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
            // rfind with position 0 is a prefix check: the message must start by naming the field
            // passed to ParseMailbox.
            EXPECT_EQ(message.rfind("Das Feld \"Empfänger\" enthält ", 0), 0u) << message;
            // What the message shows of the setting cannot break a line or hide text.
            EXPECT_EQ(message.find_first_of(std::string("\r\n\0\x1B", 4)), std::string::npos);
        }
        // Refused cases end here; the checks below are for accepted ones.
        return;
    }
    const Mailbox mailbox = ParseMailbox(c.text, "Empfänger");
    EXPECT_EQ(mailbox.address, c.address);
    EXPECT_EQ(mailbox.displayName, c.displayName);
    EXPECT_EQ(mailbox.needsSmtpUtf8, c.needsSmtpUtf8);
}

// Accepted forms trim blanks and keep quoted local parts and address literals. Any text beside the
// address is refused, such as a second closing bracket, a NUL or a line break, since it would
// reach the mail command with the address. So are malformed local parts and domains, invalid UTF-8
// and a 65-character local part.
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

// The first entry of the initializer is reported as "Sender" and the second as "Empfänger". An
// empty field gets the "keine Mailadresse" message, and an invalid one has its text quoted.
TEST(CheckMailAddressesTest, NamesTheFieldThatIsWrong) {
    try {
        CheckMailAddresses({"quarvis@example.org", "", "Betreff", ""});
        FAIL() << "empty recipient accepted";
    } catch (const SmtpError& error) {
        EXPECT_STREQ(error.what(), "Das Feld \"Empfänger\" enthält keine Mailadresse.");
    }
    try {
        CheckMailAddresses({"x y@example.org", "admin@example.org", "Betreff", ""});
        FAIL() << "sender with a blank accepted";
    } catch (const SmtpError& error) {
        EXPECT_STREQ(error.what(),
                     "Das Feld \"Sender\" enthält keine gültige Mailadresse: \"x y@example.org\"");
    }
    try {
        // In a list only the bad entry is quoted, not the whole field.
        CheckMailAddresses({"quarvis@example.org", "a@example.org; x y@example.org", "B", ""});
        FAIL() << "a list with an invalid entry accepted";
    } catch (const SmtpError& error) {
        EXPECT_STREQ(
            error.what(),
            "Das Feld \"Empfänger\" enthält keine gültige Mailadresse: \"x y@example.org\"");
    }
    try {
        // A list that holds only separators and blanks counts as empty, not as invalid.
        CheckMailAddresses({"quarvis@example.org", " , ;", "Betreff", ""});
        FAIL() << "a list of empty entries accepted";
    } catch (const SmtpError& error) {
        EXPECT_STREQ(error.what(), "Das Feld \"Empfänger\" enthält keine Mailadresse.");
    }
}

struct AddressListCase {
    const char* name;
    std::string text;
    // The entries expected after splitting, trimmed and with empty ones dropped.
    std::vector<std::string> entries;
};

class SplitAddressListTest : public testing::TestWithParam<AddressListCase> {};

// Commas and semicolons split the list only outside double quotes and angle brackets. A backslash
// escapes a quote inside a quoted name.
TEST_P(SplitAddressListTest, SplitsAtSeparatorsOutsideQuotesAndBrackets) {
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

}  // namespace
