// The test mail of the settings window against a real SMTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>

#include "FormTestSupport.h"
#include "LoadFunctions.h"
#include "SmtpTestServer.h"
#include "platform/computer_name.h"

namespace {

using FC = FormControl;

// Matches only at the start of a line, since rfind with position 0 cannot find the prefix anywhere
// later, so "AUTH" also matches "AUTH LOGIN"; an empty command list gives false.
bool HasCommand(const std::vector<std::string>& commands, const std::string& prefix) {
    return std::any_of(commands.begin(), commands.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

// Each test builds its own server, calls OpenFor and then SendTestMail, and checks the message
// boxes, the server's recorded commands and mails, and the log.
class TestMailTest : public InstalledFormTest {
  protected:
    // A window filled from a settings file in debug mode, its fields then set for the server.
    void OpenFor(const SmtpTestServer& server, int tlsPosition = 0) {
        // The stored server and password differ from the values typed below, so a passing send
        // shows that the window's fields are used rather than the settings file.
        WriteSettings(
            "[SMTP]\nSMTPServer=stored.invalid\nPassword=gespeichert\n[Debug]\nDebug=Y\n");
        OpenWindow();
        view.texts[FC::FromEdt] = "Quarvis <quarvis@example.test>";
        view.texts[FC::ToEdt] = "admin@example.test";
        view.texts[FC::SubjectEdt] = "Quarantäne auf %h";
        view.texts[FC::MsgEdt] = "Änderung in %s";
        view.texts[FC::PathEdt] = "C:\\Q";
        view.texts[FC::SMTPEdt] = "127.0.0.1";
        // The port comes from this test's server instance, so each test talks only to the server
        // it created.
        view.texts[FC::PortEdt] = std::to_string(server.Port());
        // The tests use 0 for the plain default, 2 where STARTTLS is required and the send fails
        // without it, and 3 where STARTTLS is used only when offered.
        view.positions[FC::TLSCB] = tlsPosition;
        // Boxes from opening the window are dropped, so the counts below see only the boxes raised
        // by the send.
        view.boxes.clear();
    }

    bool SendTestMail() {
        // The result is true on a successful send and false in the failure cases below, where an
        // error box is shown instead.
        return RunGuarded(view, [&] { form->Button4Click(); });
    }
};

TEST_F(TestMailTest, ShowsTheServersReplyWithItsCodeAndDisconnectsOnlyAfterTheBox) {
    SmtpTestServer server;
    OpenFor(server);
    std::vector<std::string> commandsWhileBoxOpen;
    // The callback runs while the box is open, so this snapshot shows which commands had reached
    // the server before the user closed it.
    view.onBox = [&](const FakeView::Box&) { commandsWhileBoxOpen = server.Commands(); };

    // On failure the box text is streamed as the reason; at() throws rather than reading an empty
    // vector.
    ASSERT_TRUE(SendTestMail()) << view.boxes.at(0).text;

    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].caption, "Informationen");
    EXPECT_EQ(view.boxes[0].icon, MessageBoxIcon::Information);
    // The server's reply text comes first, then a blank line, then the numeric reply code.
    EXPECT_EQ(view.boxes[0].text, "Ok: queued as 1\r\n\n(Code: 250)");
    EXPECT_TRUE(HasCommand(commandsWhileBoxOpen, "DATA"));
    EXPECT_FALSE(HasCommand(commandsWhileBoxOpen, "QUIT"));
    EXPECT_TRUE(HasCommand(server.Commands(), "QUIT"));
    // UserEdt is left empty here, which is what makes the client skip the login.
    EXPECT_FALSE(HasCommand(server.Commands(), "AUTH")) << "empty user name, no login";

    auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // Marked as a test in subject and first line, naming this computer; the configured text
    // follows.
    EXPECT_EQ(mails[0].subject, "[Test] Quarantäne auf " + platform::ComputerName());
    EXPECT_EQ(mails[0].body.rfind("Dies ist eine Testmail von Quarvis auf dem Computer " +
                                      platform::ComputerName() +
                                      ", keine Meldung einer Änderung.\n\nÄnderung in C:\\Q",
                                  0),
              0u)
        << mails[0].body;
    // A successful test send writes exactly one start line and one execute line.
    EXPECT_EQ(LogLinesWith("GUI Test | Start Execute - [LOG-MESSAGE]").size(), 1u);
    EXPECT_EQ(LogLinesWith("GUI Test | Execute - [LOG-MESSAGE]").size(), 1u);
    EXPECT_FALSE(LogLinesWith("GUI | SMTP | Status:").empty());
}

TEST_F(TestMailTest, PlaceholdersShowTheComputerAndASampleListMarkedAsOne) {
    SmtpTestServer server;
    OpenFor(server);
    // %h and %s are filled in as in the first test, and %c is the placeholder whose sample list is
    // checked below.
    view.texts[FC::MsgEdt] = "Auf %h ge\xC3\xA4ndert in %s:\r\n%c\r\nEnde";

    ASSERT_TRUE(SendTestMail()) << view.boxes.at(0).text;
    auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const std::string& body = mails[0].body;
    // The server hands the body over with its line ends as LF.
    EXPECT_NE(body.find("\n\nAuf " + platform::ComputerName() +
                        " ge\xC3\xA4ndert in C:\\Q:\n(Beispiel einer Liste, keine echte "
                        "\xC3\x84nderung)\n+ Beispiel"),
              std::string::npos)
        << body;
    // The sample list ends with an entry for a removed file, and the configured text continues
    // after it.
    EXPECT_NE(body.find("\n\xE2\x88\x92 entfernte-datei.dll\nEnde"), std::string::npos) << body;
}

TEST_F(TestMailTest, SeveralRecipientsInTheOneFieldAndARefusedOrBadOneShownWithTheAnswer) {
    // This server refuses exactly this one recipient with a 550 reply, while it accepts the
    // others.
    SmtpTestServer server({"--refuse-recipient", "weg@example.test"});
    OpenFor(server);
    // The recipients are separated by both ";" and ",", one has a display name, and "it-leitung"
    // has no address form.
    view.texts[FC::ToEdt] =
        "admin@example.test; weg@example.test, it-leitung, Bereitschaft <b@example.test>";

    ASSERT_TRUE(SendTestMail()) << view.boxes.at(0).text;
    auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // Only the accepted addresses reach the envelope, so the refused address and the invalid entry
    // are both left out.
    EXPECT_EQ(mails[0].envelopeRecipients,
              (std::vector<std::string>{"admin@example.test", "b@example.test"}));
    EXPECT_EQ(LogLinesWith("GUI | SMTP | Error:weg@example.test;550;").size(), 1u) << LogText();
    ASSERT_EQ(view.boxes.size(), 1u);
    // Each note about a refused or invalid recipient follows the reply and ends in CRLF, and the
    // code is appended after them.
    EXPECT_EQ(view.boxes[0].text,
              "Ok: queued as 1\r\nDer SMTP-Server hat den Empf\xC3\xA4nger weg@example.test "
              "abgelehnt: 550 5.1.1 <weg@example.test>: Recipient address rejected\r\n"
              "Das Feld \"Empf\xC3\xA4nger\" enth\xC3\xA4lt keine g\xC3\xBCltige Mailadresse: "
              "\"it-leitung\"; dieser Eintrag erh\xC3\xA4lt keine Mail.\r\n\n(Code: 250)");
}

TEST_F(TestMailTest, LogsInWithThePasswordAsTypedWhateverIsStored) {
    // The server accepts only the typed password, not the one stored in the settings file.
    SmtpTestServer server({"--auth", "login", "--credentials", "alice:getippt"});
    OpenFor(server);
    view.texts[FC::UserEdt] = "alice";
    view.texts[FC::PassEdt] = "getippt";

    ASSERT_TRUE(SendTestMail()) << view.boxes.at(0).text;
    EXPECT_TRUE(HasCommand(server.Commands(), "AUTH LOGIN"));
    EXPECT_EQ(server.Mails().size(), 1u);
    // The typed password must not appear anywhere in the log.
    EXPECT_EQ(LogText().find("getippt"), std::string::npos) << "password in the log";
}

TEST_F(TestMailTest, FailuresShowTheErrorBoxAndNoResult) {
    struct Case {
        std::vector<std::string> serverOptions;
        int tlsPosition;
        const char* user;
        const char* message;  // part of the error box text
        const char* logLine;  // expected in the log, nullptr for none
    };
    // The cases cover a refused login, a sole recipient who is refused so that no mail can go out,
    // and a required STARTTLS that the server does not offer.
    const Case cases[] = {
        {{"--auth", "login", "--refuse-auth"},
         0,
         "alice",
         "535 5.7.8 Authentication credentials invalid",
         nullptr},
        {{"--refuse-recipient", "admin@example.test"},
         0,
         "",
         "<admin@example.test>: Recipient address rejected.",
         "GUI | SMTP | Error:admin@example.test;550;5.1.1 <admin@example.test>: Recipient "
         "address rejected - [LOG-MESSAGE]"},
        {{},
         2,
         "",
         "Der SMTP-Server bietet kein STARTTLS an; die Verbindung wurde geschlossen.",
         nullptr},  // STARTTLS required but not offered
    };
    // Each case gets a fresh server and a freshly opened window, so no boxes or mails carry over
    // between cases.
    for (const Case& c : cases) {
        SmtpTestServer server(c.serverOptions);
        OpenFor(server, c.tlsPosition);
        view.texts[FC::UserEdt] = c.user;

        EXPECT_FALSE(SendTestMail());
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0].caption, "QuarvisService GUI");
        EXPECT_NE(view.boxes[0].text.find(c.message), std::string::npos) << view.boxes[0].text;
        if (c.logLine) {
            EXPECT_EQ(LogLinesWith(c.logLine).size(), 1u) << LogText();
        }
        EXPECT_TRUE(server.Mails().empty());
        // A failed send must not write the execute line that a successful test send logs.
        EXPECT_TRUE(LogLinesWith("GUI Test | Execute - ").empty());
    }
}

TEST_F(TestMailTest, StartTlsWhenOfferedGoesOnUnencryptedAndLogsIt) {
    SmtpTestServer server;
    // Position 3 with a default server that offers no STARTTLS, so the mail is still sent
    // unencrypted and one info line is logged.
    OpenFor(server, 3);

    ASSERT_TRUE(SendTestMail()) << view.boxes.at(0).text;
    EXPECT_EQ(server.Mails().size(), 1u);
    EXPECT_EQ(LogLinesWith("GUI | SMTP | INFO: TLS NOT AVAILABLE - [LOG-MESSAGE]").size(), 1u);
}

}  // namespace
