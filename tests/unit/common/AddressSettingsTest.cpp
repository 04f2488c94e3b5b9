/*
 * Checks how the sender, recipient and server settings are judged. RecipientsOf splits the
 * recipient value, keeps the usable entries as a list joined by ", " and writes one problem per
 * bad entry. MailRecipients turns that result into the recipients of a mail or throws.
 * AddressSettingProblems gathers the problems of all three fields, each marked as blocking the
 * mail or not. The fixture tests store an overlong To value in the settings file and check how the
 * cut is reported.
 */
#include "AddressSettings.h"

#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "SettingsFile.h"
#include "mail/MailAddress.h"
#include "platform/profile.h"

namespace {

// 151 recipients, 2,606 characters: the limit cuts "u119@example.com" to "u119@example.co",
// which still parses as a mailbox.
std::string HundredFiftyOneRecipients() {
    std::string list;
    // i runs from 0 to 150 inclusive, giving 151 entries. Only the first has no "; " before it.
    for (int i = 0; i <= 150; ++i)
        list += (i == 0 ? "" : "; ") + std::string("u") + std::to_string(i) + "@example.com";
    return list;
}

struct EntryCase {
    const char* name;
    const char* to;
    const char* usable;
    std::vector<std::string> named;  // each a text that one problem sentence must hold
};

// Input may separate entries with ';' or ',', but usable is always joined with ", ". A comma
// inside a quoted display name does not split the entry.
const EntryCase EntryCases[] = {
    {"AllGood", "admin@example.com; it@example.com", "admin@example.com, it@example.com", {}},
    {"OneBadEntryCostsTheOthersNothing",
     "admin@example.com; it-leitung",
     "admin@example.com",
     {"\"it-leitung\""}},
    {"EveryBadEntryNamedInOrder",
     "blank entry@example.com, admin@example.com; <broken",
     "admin@example.com",
     {"\"blank entry@example.com\"", "\"<broken\""}},
    {"DisplayNameWithCommaStaysOneEntry",
     "\"Müller, Hans\" <hans@example.com>; nobody",
     "\"Müller, Hans\" <hans@example.com>",
     {"\"nobody\""}},
    {"NoUsableEntry", "it-leitung", "", {"\"it-leitung\""}},
};

class RecipientEntriesTest : public testing::TestWithParam<EntryCase> {};

// Problems must match the expected texts in count and in order. Each must quote its entry and name
// the field "Empfänger".
TEST_P(RecipientEntriesTest, BadEntriesAreLeftOutAndNamed) {
    const RecipientList list = RecipientsOf(WholeValue(GetParam().to));
    EXPECT_EQ(list.usable, GetParam().usable);
    ASSERT_EQ(list.problems.size(), GetParam().named.size());
    for (std::size_t i = 0; i < list.problems.size(); ++i) {
        EXPECT_NE(list.problems[i].find(GetParam().named[i]), std::string::npos)
            << list.problems[i];
        EXPECT_NE(list.problems[i].find("Empfänger"), std::string::npos) << list.problems[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecipientEntriesTest, testing::ValuesIn(EntryCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// With one usable entry the bad one is dropped and the mail goes to the rest. With none, whether
// from text, empty text or separators only, MailRecipients must throw an error naming the field.
TEST(RecipientsTest, WithoutUsableEntryTheMailFailsAsBefore) {
    EXPECT_EQ(MailRecipients(RecipientsOf(WholeValue("a@example.com; x")),
                             WholeValue("a@example.com; x")),
              "a@example.com");
    for (const char* to : {"it-leitung", "", " ; "}) {
        try {
            MailRecipients(RecipientsOf(WholeValue(to)), WholeValue(to));
            ADD_FAILURE() << "no error for \"" << to << '"';
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find("Das Feld \"Empfänger\""), std::string::npos)
                << error.what();
        }
    }
}

struct ProblemCase {
    const char* name;
    const char* from;
    const char* to;
    const char* server;
    // Each problem: a text it must hold, and whether it keeps the mail from going out.
    std::vector<std::pair<std::string, bool>> expected;
};

// Valid server forms include a name with underscore and digits, IPv4 and bracketed IPv6. A port or
// a URL in the server field blocks the mail. A bad recipient blocks only when no recipient is
// usable. Problems follow the order of the fields in the window: sender, recipients, server.
const ProblemCase ProblemCases[] = {
    {"AllUsable", "Quarvis <q@example.com>", "a@example.com", "mail.example.com", {}},
    {"ServerForms", "q@example.com", "a@example.com", "mail_01.intern", {}},
    {"Ipv4", "q@example.com", "a@example.com", "192.0.2.1", {}},
    {"Ipv6", "q@example.com", "a@example.com", "[2001:db8::1]", {}},
    {"EverythingMissingNamedTogether",
     "",
     "",
     "",
     {{"\"Sender\" enthält keine Mailadresse", true},
      {"\"Empfänger\" enthält keine Mailadresse", true},
      {"\"SMTP Server\" ist leer", true}}},
    {"BadEntryBesideAGoodOneDoesNotBlock",
     "q@example.com",
     "admin@example.com; it-leitung",
     "mail.example.com",
     {{"\"it-leitung\"", false}}},
    {"OnlyBadEntriesBlock",
     "q@example.com",
     "it-leitung",
     "mail.example.com",
     {{"\"it-leitung\"", true}}},
    {"PortInTheServerField",
     "sender",
     "a@example.com",
     "mail.example.com:587",
     {{"\"Sender\" enthält keine gültige Mailadresse: \"sender\"", true},
      {"\"mail.example.com:587\"", true}}},
    {"UrlInTheServerField",
     "q@example.com",
     "a@example.com",
     "smtp://mail.example.com",
     {{"\"smtp://mail.example.com\"", true}}},
};

class AddressSettingProblemsTest : public testing::TestWithParam<ProblemCase> {};

TEST_P(AddressSettingProblemsTest, NamesEveryProblemInTheOrderOfTheWindow) {
    const auto problems = AddressSettingProblems(
        WholeValue(GetParam().from), WholeValue(GetParam().to), WholeValue(GetParam().server));
    // The sizes are checked first so the loop never indexes past the expected list.
    ASSERT_EQ(problems.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_NE(problems[i].text.find(GetParam().expected[i].first), std::string::npos)
            << problems[i].text;
        EXPECT_EQ(problems[i].blocksMail, GetParam().expected[i].second) << problems[i].text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressSettingProblemsTest, testing::ValuesIn(ProblemCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

using CutRecipientsTest = InstallFixture;

// Entries u0 to u118 end before the limit, giving 119 usable ones. The single problem names the
// cut entry and the 31 entries after it (u120 to u150), the setting, the limit and the stored
// length. Because some entries are usable, MailRecipients sends to them instead of throwing.
TEST_F(CutRecipientsTest, EntriesWholeBeforeTheLimitGetTheMailAndTheCutOneIsNamed) {
    Install();
    SetIni(IniFileName, "SMTP", "To", HundredFiftyOneRecipients());
    const platform::ProfileValue to = ReadSettingValue(Setting::To, Reader::Service);
    ASSERT_TRUE(to.cut);
    const RecipientList list = RecipientsOf(to);

    const std::vector<std::string> usable = SplitAddressList(list.usable);
    ASSERT_EQ(usable.size(), 119u);
    EXPECT_EQ(usable.back(), "u118@example.com");
    ASSERT_EQ(list.problems.size(), 1u);
    const std::string& problem = list.problems[0];
    for (const std::string& part :
         {std::string("\"u119@example.co\""), std::string("31 weitere"), std::string("[SMTP] To"),
          std::string("2047"), std::to_string(to.storedUnits)}) {
        EXPECT_NE(problem.find(part), std::string::npos) << part << " in " << problem;
    }
    EXPECT_EQ(MailRecipients(list, to), list.usable);
}

TEST_F(CutRecipientsTest, CutAtASeparatorKeepsTheLastEntryAndNamesTheFirstLost) {
    Install();
    // The last entry before the limit ends exactly at it.
    const std::string first = std::string(2047 - 12, 'a') + "@example.com";
    ASSERT_EQ(first.size(), 2047u);
    SetIni(IniFileName, "SMTP", "To", first + ";second@example.com");
    const platform::ProfileValue to = ReadSettingValue(Setting::To, Reader::Service);
    ASSERT_TRUE(to.cut);
    const RecipientList list = RecipientsOf(to);
    // Too long a local part for a mailbox, but whole: reported as no mailbox, not as cut.
    EXPECT_EQ(list.usable, "");
    ASSERT_EQ(list.problems.size(), 2u);
    EXPECT_NE(list.problems[1].find("1 Eintrag ab \"second@example.com\""), std::string::npos)
        << list.problems[1];
    // When no entry is usable and the value was cut, the error is CutSettingError, not the plain
    // error for an empty field.
    EXPECT_THROW(MailRecipients(list, to), CutSettingError);
}

// The sentence for the entries a cut costs, whole, for the four ways a cut can fall: inside an
// entry (with or without whole ones after it) or at a separator (one or more entries lost).
TEST_F(CutRecipientsTest, TheLostEntriesAreNamedInOneSentence) {
    Install();
    struct Case {
        std::string text;  // what the reader got
        std::string stored;
        std::size_t storedUnits;
        std::string lost;  // the sentence after the one about the cut
    };
    const std::string field =
        " im Feld \"Empfänger\" erhalten keine Mail (eine Verteilerliste "
        "statt vieler Adressen hält den Wert kurz).";
    const std::vector<Case> cases = {
        {"a@x.de;b@x", "a@x.de;b@x.de", 13, "Der abgeschnittene Eintrag \"b@x\"" + field},
        {"a@x.de;b@x", "a@x.de;b@x.de;c@x.de;d@x.de", 27,
         "Der abgeschnittene Eintrag \"b@x\" und 2 weitere dahinter" + field},
        {"a@x.de;b@x.de", "a@x.de;b@x.de;c@x.de", 20, "1 Eintrag ab \"c@x.de\"" + field},
        {"a@x.de;b@x.de", "a@x.de;b@x.de;c@x.de;d@x.de", platform::LongestWholeProfileValue,
         "2 Einträge ab \"c@x.de\"" + field},
    };
    for (const Case& c : cases) {
        // The value is built directly: the text read, the cut flag set, the stored text and its
        // length. This lets each case pick where the cut falls.
        const RecipientList list = RecipientsOf({c.text, true, c.stored, c.storedUnits});
        // A stored length equal to LongestWholeProfileValue is reported as "mehr als" that number,
        // not as an exact count. The last case uses this.
        const std::string length =
            c.storedUnits == platform::LongestWholeProfileValue
                ? "mehr als " + std::to_string(platform::LongestWholeProfileValue)
                : std::to_string(c.storedUnits);
        ASSERT_EQ(list.problems.size(), 1u) << c.stored;
        EXPECT_EQ(list.problems[0], "Die Einstellung [SMTP] To in " + IniFileName + " ist " +
                                        length + " Zeichen lang; gelesen werden höchstens " +
                                        std::to_string(IniValueLimit) + " Zeichen. " + c.lost);
    }
}

}  // namespace
