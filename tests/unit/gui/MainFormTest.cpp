/*
 * Drives TForm1 through the fake view on a temporary installation. Opening the window fills the
 * controls from the settings file. Typing runs a change check against the file that sets the
 * changed marker and the shield on Button1, and Button1 writes every key and closes. The tests
 * also cover the debug box, the service actions, the status timer, the folder chooser, the error
 * box, the test mail and the SMTP log handlers. Tests read and set the global DebugEnabled, which
 * the form also updates.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FormTestSupport.h"
#include "LoadFunctions.h"
#include "MainForm.h"
#include "MultiLineValue.h"
#include "PasswordStore.h"
#include "platform/files.h"

namespace {

using FC = FormControl;

// A settings file that matches what the window shows after filling, key for key.
class FilledFormTest : public InstalledFormTest {
  protected:
    // The quarantine folder is created so that the folder chooser can start there.
    void SetUp() override {
        InstalledFormTest::SetUp();
        quarantine = (dir / "quarantine").string();
        std::filesystem::create_directories(quarantine);
        WriteSettings(CompleteSettings());
    }

    // The password is stored in its scrambled form together with PassEncrypt=-1. The message uses
    // %n for its line break, which the window shows as CR LF. Only the Debug value varies between
    // callers.
    std::string CompleteSettings(const std::string& debug = "N") const {
        return "[General]\nQCheck=30\nQPath=" + quarantine +
               "\nPassEncrypt=-1\n[SMTP]\nFrom=quarvis@example.test\nTo=admin@example.test\n"
               "SMTPServer=127.0.0.1\nSMTPPort=587\nTLSIndex=3\nUsername=alice\nPassword=" +
               StoredPasswordForm("geheim", true) +
               "\nSubject=Quarantäne\nMessage=Zeile 1%nÄnderung in %s\n[Debug]\nDebug=" + debug +
               "\n";
    }

    std::string quarantine;
};

// A complete file shows every value without an error box and leaves the marker and both shields
// off. State 1 shows "Dienst gestoppt" in the plain style, and the action list stays at its first
// entry.
TEST_F(FilledFormTest, FillingShowsEveryStoredValueAndLeavesTheMarkerOff) {
    OpenWindow();

    ASSERT_TRUE(view.boxes.empty()) << view.boxes[0].text;
    EXPECT_EQ(view.Text(FC::FromEdt), "quarvis@example.test");
    EXPECT_EQ(view.Text(FC::ToEdt), "admin@example.test");
    EXPECT_EQ(view.Text(FC::SMTPEdt), "127.0.0.1");
    EXPECT_EQ(view.Position(FC::TLSCB), 3);
    EXPECT_EQ(view.Text(FC::PortEdt), "587");
    EXPECT_EQ(view.Text(FC::UserEdt), "alice");
    EXPECT_TRUE(view.Checked(FC::PassCB));
    EXPECT_EQ(view.Text(FC::PassEdt), "geheim");
    EXPECT_EQ(view.Text(FC::SubjectEdt), "Quarantäne");
    EXPECT_EQ(view.Text(FC::MsgEdt), "Zeile 1\r\nÄnderung in %s");
    EXPECT_EQ(view.Text(FC::PathEdt), quarantine);
    EXPECT_EQ(view.Text(FC::TimerSpin), "30");
    EXPECT_FALSE(view.Checked(FC::DebugCB));
    EXPECT_EQ(view.Text(FC::ServiceStatusLbl), "Dienst gestoppt");
    EXPECT_EQ(view.statusStyle, StatusLabelStyle::Plain);
    EXPECT_FALSE(form->ChangedMarker());
    EXPECT_FALSE(view.Shield(FC::Button1));
    EXPECT_FALSE(view.Shield(FC::Button3));
    EXPECT_EQ(view.Position(FC::ServiceActionCB), 0);
}

// With the registry variable pointing at a missing file and both paths cleared, FormCreate fails.
// It still starts Splash.exe from the program folder with -t=8 and shows one error box, and it
// creates neither the install folder nor the log folder.
TEST_F(InstalledFormTest, MissingInstallationShowsTheContactMessageAfterStartingTheSplash) {
    unsetenv("QUARVIS_HKLM");
    setenv("QUARVIS_HKLM", (dir / "no-such.reg").c_str(), 1);
    IniFileName.clear();
    LogFileName.clear();

    EXPECT_FALSE(form->FormCreate());

    ASSERT_EQ(view.shellCalls.size(), 1u);
    std::string folder = platform::ProgramFolder();
    EXPECT_EQ(view.shellCalls[0].file, folder + platform::PathSeparator + "Splash.exe");
    EXPECT_EQ(view.shellCalls[0].parameters, "-t=8");
    EXPECT_EQ(view.shellCalls[0].workingFolder, folder);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].caption, "Fehler");
    EXPECT_EQ(view.boxes[0].icon, MessageBoxIcon::Error);
    EXPECT_EQ(view.boxes[0].text,
              "QuarvisService wurde nicht richtig installiert. Bitte installieren Sie das "
              "Programm neu oder wenden Sie sich an:\n\n" QUARVIS_MAKER_WEB
              " | " QUARVIS_MAKER_MAIL);
    EXPECT_FALSE(std::filesystem::exists(dir / "install"));
    EXPECT_FALSE(std::filesystem::exists(dir / "log"));
}

// Only state 4 makes FormCreate remember action 1 for normal mode; the other states tried give 0.
// ActionIndex[true] is 2 in every case. The Initialize line is logged only once Debug reads true,
// here from a lower-case "y".
TEST_F(InstalledFormTest, CreationRemembersStopWhenTheServiceRunsAndLogsInitializeInDebugMode) {
    struct Case {
        std::uint32_t state;
        int remembered;
    };
    for (Case c : {Case{4, 1}, Case{1, 0}, Case{0, 0}, Case{7, 0}}) {
        services.state = c.state;
        ASSERT_TRUE(form->FormCreate());
        EXPECT_EQ(form->ActionIndex[false], c.remembered) << "state " << c.state;
        EXPECT_EQ(form->ActionIndex[true], 2);
    }
    EXPECT_TRUE(LogLinesWith("GUI | Initialize").empty());

    WriteSettings("[Debug]\nDebug=y\n");
    ASSERT_TRUE(form->FormCreate());
    EXPECT_TRUE(form->Debug);
    EXPECT_TRUE(form->oDebug);
    EXPECT_TRUE(DebugEnabled);
    auto lines = LogLinesWith("GUI | Initialize");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" - GUI | Initialize - [O.K.]"), std::string::npos) << lines[0];
}

// Opening writes the lower-case "y" back as "Y" without setting either marker. State 4 selects
// action 1.
TEST_F(FilledFormTest,
       StoredDebugModeIsCheckedWrittenBackInUpperCaseAndSelectsTheRememberedAction) {
    WriteSettings(CompleteSettings("y"));
    services.state = 4;
    OpenWindow();

    EXPECT_TRUE(view.Checked(FC::DebugCB));
    EXPECT_TRUE(form->Debug);
    EXPECT_TRUE(DebugEnabled);
    EXPECT_EQ(Stored("Debug", "Debug"), "Y");
    EXPECT_FALSE(form->ChangedMarker());
    EXPECT_FALSE(form->RestartMarker());
    EXPECT_EQ(view.Position(FC::ServiceActionCB), 1);
}

// A missing port and a missing interval show 25 and 10, set the marker and the shield, and Button1
// saves exactly those defaults before closing.
TEST_F(InstalledFormTest, AbsentPortAndIntervalShowDefaultsMarkChangedAndAreSavedByButton1) {
    WriteSettings("[SMTP]\nFrom=a@b\n");
    OpenWindow();

    EXPECT_EQ(view.Text(FC::PortEdt), "25");
    EXPECT_EQ(view.Text(FC::TimerSpin), "10");
    EXPECT_EQ(view.Position(FC::TLSCB), 0);
    EXPECT_TRUE(form->ChangedMarker());
    EXPECT_TRUE(view.Shield(FC::Button1));

    form->Button1Click();
    EXPECT_EQ(Stored("SMTP", "SMTPPort"), "25");
    EXPECT_EQ(Stored("General", "QCheck"), "10");
    EXPECT_TRUE(view.closed);
}

// A missing TLSIndex shows the first entry and, unlike a missing port, marks nothing. The stored
// port stays as it is.
TEST_F(FilledFormTest, AbsentTlsIndexSelectsTheFirstEntryWithoutMarkingAChange) {
    std::string settings = CompleteSettings();
    settings.replace(settings.find("TLSIndex=3\n"), 11, "");
    WriteSettings(settings);
    OpenWindow();

    EXPECT_EQ(view.Position(FC::TLSCB), 0);
    EXPECT_EQ(view.Text(FC::PortEdt), "587");
    EXPECT_FALSE(form->ChangedMarker());
}

TEST_F(FilledFormTest, AbsentPassEncryptChecksTheBoxComparesAsFalseAndReadsThePasswordAsStored) {
    struct Case {
        const char* password;  // line in the file, empty for none
        const char* shown;
    };
    // Without "PassEncrypt" the service takes the password as stored; showing it unscrambled
    // would save it wrongly the next time.
    for (Case c : {Case{"", ""}, Case{"Password=klartext\n", "klartext"}}) {
        std::string settings = CompleteSettings();
        // 15 is the length of "PassEncrypt=-1\n", so the whole line goes.
        settings.replace(settings.find("PassEncrypt=-1\n"), 15, "");
        std::size_t password = settings.find("Password=");
        // The length runs up to and including the line's newline, so the whole Password line is
        // replaced by the case's line, or removed when that is empty.
        settings.replace(password, settings.find('\n', password) + 1 - password, c.password);
        WriteSettings(settings);
        ReopenWindow();

        EXPECT_TRUE(view.Checked(FC::PassCB)) << c.shown;
        EXPECT_EQ(view.Text(FC::PassEdt), c.shown);
        // With PassEncrypt absent the window opens marked. Once the box is unchecked a check finds
        // no change, because the absent key compares as false.
        EXPECT_TRUE(form->ChangedMarker()) << c.shown;
        view.checks[FC::PassCB] = false;
        Type(FC::FromEdt, view.Text(FC::FromEdt));
        EXPECT_FALSE(form->ChangedMarker()) << c.shown;
    }
}

TEST_F(FilledFormTest, ConversionErrorWhileFillingStopsAtThatKeyAndTheWindowStays) {
    struct Case {
        const char* key;
        const char* badValue;
        FC unfilled;  // a control filled after the failing key
        const char* message;
    };
    const Case cases[] = {
        {"TLSIndex", "drei", FC::PortEdt, "'drei' ist kein gültiger Integerwert."},
        {"PassEncrypt", "ja", FC::PassEdt, "'ja' ist kein gültiger Boolescher Wert."},
        {"QCheck", "1x", FC::DebugCB, "'1x' ist kein gültiger Integerwert."},
    };
    for (const Case& c : cases) {
        // Only the bad key is stored, so no earlier change check trips over it.
        WriteSettings(std::string("[General]\n") + c.key + "=" + c.badValue + "\n[SMTP]\n" + c.key +
                      "=" + c.badValue + "\n[Debug]\nDebug=Y\n");
        ReopenWindow();
        // Each bad key stops filling at that key. The result is one box with the conversion
        // message, a control after it left unfilled, and the window still open.
        ASSERT_EQ(view.boxes.size(), 1u) << c.key;
        EXPECT_EQ(view.boxes[0].caption, "QuarvisService GUI");
        EXPECT_EQ(view.boxes[0].text, c.message);
        // Unfilled means both empty text and unchecked, so the check works for edits and for the
        // debug box alike.
        EXPECT_TRUE(view.Text(c.unfilled).empty() && !view.Checked(c.unfilled)) << c.key;
        EXPECT_FALSE(view.closed);
    }
}

TEST_F(FilledFormTest, ChangeCheckFailsAtTheFirstUnreadableKeyInComparisonOrderAndKeepsTheMarker) {
    OpenWindow();
    Type(FC::FromEdt, "other@example.test");
    ASSERT_TRUE(form->ChangedMarker());
    // Two unreadable keys: "TLSIndex" is compared before "PassEncrypt".
    std::string settings = CompleteSettings();
    settings.replace(settings.find("PassEncrypt=-1"), 14, "PassEncrypt=ja");
    settings.replace(settings.find("TLSIndex=3"), 10, "TLSIndex=drei");
    WriteSettings(settings);

    // Typing the stored From back would clear the marker if the check ran to the end.
    Type(FC::FromEdt, "quarvis@example.test");
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "'drei' ist kein gültiger Integerwert.");
    EXPECT_TRUE(form->ChangedMarker()) << "the failed check leaves the marker as it was";
}

TEST_F(FilledFormTest, EditingAnyComparedControlMarksAndRevertingClearsTheMarker) {
    OpenWindow();
    struct Case {
        FC control;
        const char* edited;
    };
    const Case cases[] = {
        {FC::FromEdt, "Quarvis@example.test"},  // case counts
        {FC::ToEdt, "other@example.test"},
        {FC::SMTPEdt, "mail.example.test"},
        {FC::PortEdt, "25"},
        {FC::UserEdt, "bob"},
        {FC::PassEdt, "geheim2"},
        {FC::SubjectEdt, "Betreff"},
        {FC::MsgEdt, "Zeile 1\r\nÄnderung in %s\r\n"},
        {FC::PathEdt, "/anderswo"},
        {FC::TimerSpin, "31"},
    };
    for (const Case& c : cases) {
        // Typing the original back clears the shield, so each comparison is made against the file
        // and not against earlier edits.
        std::string original = view.Text(c.control);
        Type(c.control, c.edited);
        EXPECT_TRUE(view.Shield(FC::Button1)) << c.edited;
        Type(c.control, original);
        EXPECT_FALSE(view.Shield(FC::Button1)) << original;
    }
    // The interval compares as a number: "030" is the stored 30.
    Type(FC::TimerSpin, "030");
    EXPECT_FALSE(view.Shield(FC::Button1));
    // The numeric comparison raises no error box.
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(FilledFormTest, ChangeCheckReadsTheFileAnewAndComparesListAndBoxToo) {
    OpenWindow();
    // Someone else changes the file: the next check sees it.
    std::string settings = CompleteSettings();
    settings.replace(settings.find("Username=alice"), 14, "Username=carol");
    WriteSettings(settings);
    // Typing the unchanged From still runs the full check, which now finds carol in the file.
    Type(FC::FromEdt, "quarvis@example.test");
    EXPECT_TRUE(form->ChangedMarker());
    Type(FC::UserEdt, "carol");
    EXPECT_FALSE(form->ChangedMarker());

    // The password box and the TLS list have no check of their own, but the next check
    // compares them.
    view.checks[FC::PassCB] = false;
    view.positions[FC::TLSCB] = 0;
    Type(FC::SubjectEdt, "Quarantäne");
    // The box change and the list change each keep the marker until both match the file again.
    EXPECT_TRUE(form->ChangedMarker());
    view.checks[FC::PassCB] = true;
    Type(FC::SubjectEdt, "Quarantäne");
    EXPECT_TRUE(form->ChangedMarker());
    view.positions[FC::TLSCB] = 3;
    Type(FC::SubjectEdt, "Quarantäne");
    EXPECT_FALSE(form->ChangedMarker());
}

TEST_F(FilledFormTest, TlsEntrySetsItsDefaultPortAndRunsTheCheckOnlyWhenThePortChanges) {
    OpenWindow();
    // With debug logging on, every change check leaves its reads in the log.
    DebugEnabled = true;
    // Each change check logs its read of From once, so this count counts the checks.
    auto checksRun = [&] { return LogLinesWith(" - SMTP - From - ").size(); };

    struct Case {
        int position;
        const char* port;
        bool checkRuns;
    };
    // Starting from the stored port 587, the entries set 465, 587, 465, 25 and 25. Only the last
    // one leaves the port text unchanged, so only there the check does not run.
    const Case cases[] = {
        {1, "465", true}, {2, "587", true}, {1, "465", true}, {3, "25", true}, {0, "25", false},
    };
    for (const Case& c : cases) {
        std::size_t before = checksRun();
        view.positions[FC::TLSCB] = c.position;
        form->TLSCBChange();
        EXPECT_EQ(view.Text(FC::PortEdt), c.port) << c.position;
        EXPECT_EQ(checksRun() - before, c.checkRuns ? 1u : 0u) << c.position;
    }
}

// PortEdtKeyPress returns true to accept a key. Only ASCII digits and backspace (8) pass; Enter,
// tab, character 3 and a digit from another script are refused.
TEST_F(InstalledFormTest, PortFieldTakesDigitsAndBackspaceOnly) {
    for (char32_t key : {U'0', U'5', U'9', char32_t{8}})
        EXPECT_TRUE(form->PortEdtKeyPress(key)) << static_cast<int>(key);
    for (char32_t key :
         {U'a', U'-', U'+', U' ', U'.', char32_t{13}, char32_t{9}, char32_t{3}, U'٣'})
        EXPECT_FALSE(form->PortEdtKeyPress(key)) << static_cast<int>(key);
}

// Unlike the port box, the interval box takes signs, the separator it is given and control
// characters such as 3 and 22, but not Enter (13). '.' passes only when it is the separator.
TEST(TimerSpinKeys, SignsDigitsSeparatorAndControlCharactersOtherThanEnterPass) {
    for (char32_t key : {U'+', U'-', U'0', U'9', U',', char32_t{8}, char32_t{3}, char32_t{22}})
        EXPECT_TRUE(TimerSpinAcceptsKey(key, U',')) << static_cast<int>(key);
    for (char32_t key : {U'.', U'a', U' ', char32_t{13}})
        EXPECT_FALSE(TimerSpinAcceptsKey(key, U',')) << static_cast<int>(key);
    EXPECT_TRUE(TimerSpinAcceptsKey(U'.', U'.'));
}

TEST_F(FilledFormTest, SavingWritesEveryKeyInOrderAndInItsStoredForm) {
    OpenWindow();
    view.texts[FC::MsgEdt] = "Erste Zeile\r\nPfad: %s";
    view.texts[FC::PassEdt] = "Pw-neu-42";
    view.positions[FC::TLSCB] = 1;
    view.checks[FC::DebugCB] = true;  // the box's own handler is not the point here
    DebugEnabled = true;              // the SetIni lines show the order of the writes

    form->Button1Click();

    const char* order[][2] = {
        {"General", "QCheck"},
        {"General", "QPath"},
        {"Debug", "Debug"},
        {"SMTP", "From"},
        {"SMTP", "To"},
        {"SMTP", "SMTPServer"},
        {"SMTP", "SMTPPort"},
        {"SMTP", "Subject"},
        {"SMTP", "Message"},
        {"SMTP", "Username"},
        {"General", "PassEncrypt"},
        {"SMTP", "Password"},
        {"SMTP", "TLSIndex"},
    };
    auto writes = LogLinesWith("Internal | SetIni: ");
    // There is one SetIni line per key, so the count shows that no key is written twice or
    // skipped.
    ASSERT_EQ(writes.size(), std::size(order));
    for (std::size_t i = 0; i < writes.size(); ++i) {
        // Each line must name its section and key in the order of the table above.
        std::string expected = std::string(" - ") + order[i][0] + " - " + order[i][1] + " - ";
        EXPECT_NE(writes[i].find(expected), std::string::npos) << writes[i];
    }
    EXPECT_EQ(LogText().find("Pw-neu-42"), std::string::npos) << "password in the log";

    EXPECT_EQ(Stored("General", "QCheck"), "30");
    EXPECT_EQ(Stored("Debug", "Debug"), "Y");
    EXPECT_EQ(Stored("General", "PassEncrypt"), "-1");
    // With the box checked, PassEncrypt is -1 and the password is stored scrambled; reading it
    // back in that form gives the typed text.
    EXPECT_EQ(PasswordFromStoredForm(*Stored("SMTP", "Password"), true), "Pw-neu-42");
    EXPECT_EQ(Stored("SMTP", "TLSIndex"), "1");
    // The CR LF in the message is stored encoded, and decoding the stored value gives the text
    // back unchanged.
    EXPECT_EQ(Stored("SMTP", "Message"), EncodeMultiLineValue("Erste Zeile\r\nPfad: %s"));
    EXPECT_EQ(DecodeMultiLineValue(*Stored("SMTP", "Message")), "Erste Zeile\r\nPfad: %s");
    EXPECT_TRUE(view.closed);

    // Unchecked, the password is stored as typed.
    view.checks[FC::PassCB] = false;
    form->Button1Click();
    EXPECT_EQ(Stored("General", "PassEncrypt"), "0");
    EXPECT_EQ(Stored("SMTP", "Password"), "Pw-neu-42");
}

// Saving raises values below 10, and text that does not read as a number, to 10 without touching
// the box. Values from 10 up are saved as shown.
TEST_F(FilledFormTest, IntervalBelowTenIsSavedAsTenWhileTheBoxKeepsItsText) {
    OpenWindow();
    struct Case {
        const char* shown;
        const char* saved;
    };
    const Case cases[] = {
        {"9", "10"}, {"0", "10"},  {"-5", "10"}, {"zehn", "10"},
        {"", "10"},  {"10", "10"}, {"11", "11"}, {"3600", "3600"},
    };
    for (const Case& c : cases) {
        view.texts[FC::TimerSpin] = c.shown;
        form->Button1Click();
        EXPECT_EQ(Stored("General", "QCheck"), c.saved) << '"' << c.shown << '"';
        EXPECT_EQ(view.Text(FC::TimerSpin), c.shown);
    }
}

TEST_F(FilledFormTest, SavingAChangedDebugSettingOffersARestartAndRunsTheSelectedAction) {
    struct Case {
        bool answerYes;
        std::vector<std::string> actions;
    };
    for (const Case& c : {Case{true, {"RESTART"}}, Case{false, {}}}) {
        // Each round restores the file and clears the recorded actions, because the previous round
        // saved a debug change.
        WriteSettings(CompleteSettings());
        services.actions.clear();
        ReopenWindow();
        view.answerYes = c.answerYes;
        view.checks[FC::DebugCB] = true;
        form->DebugCBClick();
        form->Button1Click();
        // Toggling debug before saving makes Button1 ask about a restart exactly once. Yes runs
        // RESTART, no runs nothing, and the window closes either way.
        ASSERT_EQ(view.questions.size(), 1u);
        EXPECT_EQ(view.questions[0],
                  "Bestätigen|Einige Änderungen werden erst nach Neustart übernommen.\n\n"
                  "Soll der Dienst jetzt neu gestartet werden?");
        EXPECT_EQ(services.actions, c.actions);
        EXPECT_TRUE(view.closed);
    }

    // Without a debug change there is no question.
    WriteSettings(CompleteSettings());
    ReopenWindow();
    form->Button1Click();
    EXPECT_TRUE(view.questions.empty());
    EXPECT_TRUE(view.closed);
}

TEST_F(FilledFormTest, UnwritableSettingsFileStopsSavingWithTheWriteErrorAndKeepsTheWindow) {
    OpenWindow();
    view.checks[FC::DebugCB] = true;
    form->DebugCBClick();
    std::filesystem::remove(iniFile);
    std::filesystem::create_directory(iniFile);  // a folder in its place cannot be written

    RunGuarded(view, [&] { form->Button1Click(); });

    // With the file replaced by a folder, saving fails at a write. The result is one box naming
    // the file, no restart question, and the window still open.
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].caption, "QuarvisService GUI");
    EXPECT_EQ(view.boxes[0].text, "In " + iniFile + " kann nicht geschrieben werden.");
    EXPECT_TRUE(view.questions.empty());
    EXPECT_FALSE(view.closed);
}

TEST_F(FilledFormTest, CancelClosesWithoutWriting) {
    OpenWindow();
    Type(FC::FromEdt, "neu@example.test");
    form->Button2Click();
    EXPECT_TRUE(view.closed);
    // Cancel closes without writing, so the file still holds the old From.
    EXPECT_EQ(Stored("SMTP", "From"), "quarvis@example.test");
}

TEST_F(FilledFormTest, DebugBoxOnAndOffWritesTwiceAndReturnsToTheRememberedState) {
    services.state = 4;  // remembered action: "Dienst stoppen"
    OpenWindow();
    view.positions[FC::ServiceActionCB] = 0;
    // The change handler makes position 0 the action to return to after debug mode, in place of
    // the 1 chosen for state 4.
    form->ServiceActionCBChange();
    Type(FC::FromEdt, "edited@example.test");
    ASSERT_TRUE(form->ChangedMarker());

    view.checks[FC::DebugCB] = true;
    form->DebugCBClick();
    EXPECT_EQ(Stored("Debug", "Debug"), "Y");
    EXPECT_TRUE(form->Debug);
    EXPECT_TRUE(DebugEnabled);
    EXPECT_TRUE(view.Shield(FC::Button1));
    EXPECT_TRUE(view.Shield(FC::Button3));
    // Switching debug on writes the file at once, shields Execute and selects action 2. Switching
    // it off restores position 0.
    EXPECT_EQ(view.Position(FC::ServiceActionCB), 2);

    view.checks[FC::DebugCB] = false;
    form->DebugCBClick();
    EXPECT_EQ(Stored("Debug", "Debug"), "N");
    EXPECT_FALSE(DebugEnabled);
    EXPECT_FALSE(view.Shield(FC::Button1)) << "the earlier edit stays unmarked";
    EXPECT_FALSE(view.Shield(FC::Button3));
    EXPECT_EQ(view.Position(FC::ServiceActionCB), 0);

    // Switching on wrote no debug line for its own write, switching off wrote one.
    auto writes = LogLinesWith(" - Debug - Debug - ");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_NE(writes[0].find(" - Debug - Debug - N"), std::string::npos);

    // Edits made after switching debug off are marked again.
    Type(FC::FromEdt, "edited2@example.test");
    EXPECT_TRUE(view.Shield(FC::Button1));
}

TEST_F(FilledFormTest, DebugBoxWithUnwritableFileKeepsTheOldDebugState) {
    OpenWindow();
    std::filesystem::remove(iniFile);
    std::filesystem::create_directory(iniFile);
    view.checks[FC::DebugCB] = true;

    // RunGuarded returns false because the write error escaped the handler. Debug, DebugEnabled,
    // the shield and the action list keep their old values.
    EXPECT_FALSE(RunGuarded(view, [&] { form->DebugCBClick(); }));

    EXPECT_FALSE(form->Debug);
    EXPECT_FALSE(DebugEnabled);
    EXPECT_FALSE(view.Shield(FC::Button3));
    EXPECT_EQ(view.Position(FC::ServiceActionCB), 0);
}

TEST_F(InstalledFormTest, ExecuteRunsTheSelectedActionText) {
    for (int position : {0, 1, 2}) {
        view.positions[FC::ServiceActionCB] = position;
        form->Button3Click();
    }
    // Execute passes the text of the selected entry as the action: positions 0, 1 and 2 give
    // START, STOP and RESTART.
    EXPECT_EQ(services.actions, (std::vector<std::string>{"START", "STOP", "RESTART"}));
}

TEST_F(InstalledFormTest, TimerShowsTheStateTextBlackWhileRunningAndRedOtherwise) {
    struct Case {
        std::uint32_t state;
        const char* text;
        StatusLabelStyle style;
    };
    // Only state 4 gets the Running style. Every other state, including 0 shown as "N.N.", gets
    // Alert.
    const Case cases[] = {
        {0, "N.N.", StatusLabelStyle::Alert},
        {1, "Dienst gestoppt", StatusLabelStyle::Alert},
        {2, "Dienst Start wartend", StatusLabelStyle::Alert},
        {3, "Dienst Stop wartend", StatusLabelStyle::Alert},
        {4, "Dienst gestartet", StatusLabelStyle::Running},
        {5, "Dienst weiterführung wartend", StatusLabelStyle::Alert},
        {6, "Dienst Pause wartend", StatusLabelStyle::Alert},
        {7, "Dienst angehalten", StatusLabelStyle::Alert},
    };
    for (const Case& c : cases) {
        services.state = c.state;
        form->Timer1Timer();
        EXPECT_EQ(view.Text(FC::ServiceStatusLbl), c.text);
        EXPECT_EQ(view.statusStyle, c.style) << c.text;
    }
}

TEST_F(FilledFormTest, FolderChooserStartsAtAnExistingPathElseTheProgramFolder) {
    OpenWindow();
    view.browseResult.reset();
    form->SpeedButton1Click();
    // A nullopt result stands for a cancelled dialog and leaves the path as it was.
    EXPECT_EQ(view.Text(FC::PathEdt), quarantine) << "cancel changes nothing";

    Type(FC::PathEdt, (dir / "missing").string());
    form->SpeedButton1Click();
    Type(FC::PathEdt, "");
    form->SpeedButton1Click();
    std::string programFolder = platform::ProgramFolder();
    // A missing path and an empty path both make the dialog start at the program folder.
    EXPECT_EQ(view.browseStarts,
              (std::vector<std::string>{quarantine, programFolder, programFolder}));

    view.browseResult = quarantine;
    form->SpeedButton1Click();
    EXPECT_EQ(view.Text(FC::PathEdt), quarantine);
    // Choosing a folder runs the change check, and the check finds no change because the same
    // folder was chosen.
    EXPECT_FALSE(form->ChangedMarker()) << "choosing ran the change check";
}

TEST(ErrorBox, FullStopIsAddedUnlessTheMessageEndsInOneOrALowerCharacter) {
    struct Case {
        const char* message;
        const char* shown;
    };
    // The cases show a full stop added after letters, a backslash and a colon. None is added after
    // a full stop, an exclamation mark, a comma, a space or a line break, and empty text stays
    // empty.
    const Case cases[] = {
        {"Fehler", "Fehler."},  {"Fehler.", "Fehler."},
        {"Fehler!", "Fehler!"}, {"Pfad C:\\", "Pfad C:\\."},
        {"Wert ", "Wert "},     {"Zeile\r\n", "Zeile\r\n"},
        {"Größe", "Größe."},    {"", ""},
        {"Liste,", "Liste,"},   {"Wert:", "Wert:."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << '"' << c.message << '"';

    FakeView view;
    // RunGuarded catches the exception, shows its message through ErrorBoxText in an error box
    // captioned "QuarvisService GUI", and returns false.
    EXPECT_FALSE(RunGuarded(view, [] { throw std::runtime_error("kaputt"); }));
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].caption, "QuarvisService GUI");
    EXPECT_EQ(view.boxes[0].text, "kaputt.");
    EXPECT_EQ(view.boxes[0].icon, MessageBoxIcon::Error);
}

TEST_F(FilledFormTest, TestMailFailsBeforeConnectingOnABadPortOrTemplate) {
    OpenWindow();
    view.checks[FC::DebugCB] = true;
    form->DebugCBClick();
    struct Case {
        FC control;
        const char* text;
        const char* message;
    };
    // The server field names 127.0.0.1 where no SMTP server runs: had a connection been tried,
    // its error would have shown instead of these.
    const Case cases[] = {
        {FC::PortEdt, "", "'' ist kein gültiger Integerwert."},
        {FC::PortEdt, "70000", "'70000' ist kein gültiger Port."},
        {FC::MsgEdt, "Anzahl %d",
         "Format 'Anzahl %d' ungültig oder nicht kompatibel mit Argument."},
    };
    for (const Case& c : cases) {
        view.boxes.clear();
        std::string kept = view.Text(c.control);
        view.texts[c.control] = c.text;
        // Each case must stop at validation, showing exactly one box with the validation message.
        RunGuarded(view, [&] { form->Button4Click(); });
        ASSERT_EQ(view.boxes.size(), 1u) << c.text;
        EXPECT_EQ(view.boxes[0].caption, "QuarvisService GUI");
        EXPECT_EQ(view.boxes[0].text, c.message);
        view.texts[c.control] = kept;
    }
    // Debug was switched on above, so every attempt logs its start. No attempt logs an execute
    // line.
    EXPECT_EQ(LogLinesWith("GUI Test | Start Execute").size(), std::size(cases));
    EXPECT_TRUE(LogLinesWith("GUI Test | Execute -").empty());
}

TEST_F(InstalledFormTest, SmtpDebugHandlersWriteTheirLinesOnlyInDebugMode) {
    SmtpReply refused{550, {"5.1.1 unknown", "user"}};
    auto fire = [&] {
        form->IdSMTPStatus("Connected.");
        form->IdSMTPFailedRecipient("x@y", refused);
        form->IdSMTPTLSNotAvailable();
    };
    // While Debug is off on the form, none of the three handlers writes to the log.
    fire();
    EXPECT_TRUE(LogText().empty());

    form->Debug = true;
    fire();
    EXPECT_EQ(LogLinesWith(" - GUI | SMTP | Status:Connected. - [LOG-MESSAGE]").size(), 1u);
    // The refused recipient is logged as address, code and its lines joined by a space, separated
    // by semicolons.
    EXPECT_EQ(
        LogLinesWith(" - GUI | SMTP | Error:x@y;550;5.1.1 unknown user - [LOG-MESSAGE]").size(), 1u)
        << LogText();
    EXPECT_EQ(LogLinesWith(" - GUI | SMTP | INFO: TLS NOT AVAILABLE - [LOG-MESSAGE]").size(), 1u);
}

}  // namespace
