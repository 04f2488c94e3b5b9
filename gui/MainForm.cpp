/*
 * Holds the settings window's logic, TForm1, which reaches the window only through a FormView and
 * the service only through a ServiceControl. FormShow fills every field from the settings file.
 * Each programmatic text change goes through ChangeText, so CheckChanges compares the whole window
 * with the stored values again and sets the save button's shield. Button1Click checks lengths and
 * addresses, writes all fields in one pass and may restart the service. Button4Click sends a test
 * mail built from the window's current, unsaved values. Values found cut while filling are
 * gathered in cutWhileFilling_ and reported once by FormShown.
 */
#include "MainForm.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "AddressSettings.h"
#include "LoadFunctions.h"
#include "MailSettings.h"
#include "MultiLineValue.h"
#include "PasswordStore.h"
#include "TestMail.h"
#include "TextConversion.h"
#include "mail/TestMailBody.h"
#include "platform/files.h"
#include "platform/text.h"
#include "texts/failure_words.h"

const char* const ApplicationTitle = "QuarvisService GUI";
const char* const MonitoredServiceName = "ServiceQuarvis";

// Indexed by the number services_.state returns; StateText shows entry 0 for any number past the
// end.
const std::array<const char*, 8> ServiceStateText = {
    "N.N.",
    "Dienst gestoppt",
    "Dienst Start wartend",
    "Dienst Stop wartend",
    "Dienst gestartet",
    "Dienst weiterführung wartend",
    "Dienst Pause wartend",
    "Dienst angehalten",
};
// Indexed by the ServiceActionCB position and kept in the same order as ServiceActionListItems;
// Button3Click passes the chosen word to services_.action.
const std::array<const char*, 3> ServiceActionText = {"START", "STOP", "RESTART"};
// STARTTLS required is mail submission (587); 465 is the port of TLS from the first byte, and a
// STARTTLS client that knocks there waits for a greeting that never comes.
const std::array<const char*, 4> TLSDefaultPort = {"25", "465", "587", "25"};

// The positions are the stored "TLSIndex"; the captions say what each one does, so that the
// entry that may send unencrypted cannot be taken for the one that refuses to.
const std::array<const char*, 4> TlsListItems = {
    "ohne TLS", "SSL/TLS (ab Verbindungsbeginn)", "STARTTLS (erforderlich)",
    "STARTTLS (wenn angeboten, sonst unverschlüsselt)"};
// What the closed list shows in its 90 pixels; the two STARTTLS entries must not look alike. The
// brackets say "if at all", as they do in the open list's caption.
const std::array<const char*, 4> TlsShortItems = {"ohne TLS", "SSL/TLS", "STARTTLS", "(STARTTLS)"};
// Its size bounds the positions SelectPosition accepts for ServiceActionCB.
const std::array<const char*, 3> ServiceActionListItems = {"Dienst starten", "Dienst stoppen",
                                                           "Dienst neu starten"};

namespace {

const char* const RestartQuestion =
    "Einige Änderungen werden erst nach Neustart übernommen.\n\n"
    "Soll der Dienst jetzt neu gestartet werden?";
const char* const FolderChooserTitle = "Bitte ein Verzeichnis auswählen";
// The state number shown as "Dienst gestartet" (index 4 of ServiceStateText).
constexpr int RunningState = 4;
constexpr char32_t Backspace = 8;
constexpr char32_t Enter = 13;

// The labels of the fields whose text saving writes, for the messages that name them.
const std::pair<Setting, const char*> FieldLabels[] = {
    {Setting::WatchedFolder, "Pfad"}, {Setting::From, "Sender"},
    {Setting::To, "Empfänger"},       {Setting::SmtpServer, "SMTP Server"},
    {Setting::SmtpPort, "Port"},      {Setting::Subject, "Betreff"},
    {Setting::Message, "Nachricht"},  {Setting::Username, "Benutzername"},
    {Setting::Password, "Passwort"},
};

// Settings without a label, such as Setting::Debug or Setting::TlsIndex, are named by their key in
// the settings file.
std::string FieldLabel(Setting setting) {
    for (const auto& [labelled, label] : FieldLabels) {
        if (labelled == setting)
            return label;
    }
    return SettingOf(setting).key;
}

// A state of 8 or more shows "N.N.", as state 0 does.
std::string StateText(std::uint32_t state) {
    return state < ServiceStateText.size() ? ServiceStateText[state] : ServiceStateText[0];
}

bool IsDigit(char32_t key) {
    return key >= U'0' && key <= U'9';
}

}  // namespace

// Adds a period only when the last byte is above '.'. "Verbindung fehlgeschlagen" gains one, a
// text ending in "." or ")" keeps its ending, and an empty message stays empty. The unsigned cast
// lets a UTF-8 multibyte ending count as above '.'.
std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

void ShowTopLevelError(FormView& view, const std::string& message) {
    view.ShowMessageBox(ApplicationTitle, ErrorBoxText(message), MessageBoxIcon::Error);
}

// True when the handler returned. False when it threw a std::exception, which is shown in an error
// box. Other thrown types are not caught here.
bool RunGuarded(FormView& view, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        ShowTopLevelError(view, SayFailure(error));
    }
    return false;
}

std::string InstallationErrorText() {
    return std::string(
               "QuarvisService wurde nicht richtig installiert. Bitte installieren Sie das "
               "Programm neu oder wenden Sie sich an:\n\n") +
           QUARVIS_MAKER_WEB + " | " + QUARVIS_MAKER_MAIL;
}

// Enter is refused although it is below a space. Every other control key, the signs, digits and
// the given decimal separator pass.
bool TimerSpinAcceptsKey(char32_t key, char32_t decimalSeparator) {
    if (key == Enter)
        return false;
    return key < U' ' || key == U'+' || key == U'-' || IsDigit(key) || key == decimalSeparator;
}

ServiceControl ServiceControl::System() {
    return {GetServiceState, ServiceAction};
}

TForm1::TForm1(FormView& view, ServiceControl services)
    : view_(view), services_(std::move(services)) {}

// Returns false, after an error box, when either install path is missing; by then the splash has
// already been started. oDebug keeps the debug mode read at start, which DebugCBClick compares
// against.
bool TForm1::FormCreate() {
    // Started first, so the splash shows even when the installation turns out to be broken.
    std::string folder = platform::ProgramFolder();
    view_.ShellOpen(folder + platform::PathSeparator + "Splash.exe", "-t=8", folder);

    ReadInstallPaths();
    if (IniFileName.empty() || LogFileName.empty()) {
        view_.ShowMessageBox("Fehler", InstallationErrorText(), MessageBoxIcon::Error);
        return false;
    }

    Debug = oDebug = DebugEnabled = ReadDebugMode();
    // ActionIndex[false] is the action offered when no restart is pending: STOP (1) while the
    // service runs, otherwise START (0). ActionIndex[true] is RESTART (2).
    ActionIndex[false] = services_.state(MonitoredServiceName) == RunningState ? 1 : 0;
    ActionIndex[true] = 2;
    if (Debug)
        WriteLog("GUI | Initialize", TagOk);
    return true;
}

void TForm1::FormShow() {
    ReadInstallPaths();
    // Cleared so that FormShown reports only the values cut in this fill.
    cutWhileFilling_.clear();
    ChangeText(FormControl::FromEdt, FillingValue(Setting::From, Reader::Window));
    ChangeText(FormControl::ToEdt, FillingValue(Setting::To, Reader::Window));
    ChangeText(FormControl::SMTPEdt, FillingValue(Setting::SmtpServer, Reader::Window));
    SelectPosition(FormControl::TLSCB, TextToInt(FillingValue(Setting::TlsIndex, Reader::Window)));
    // SelectPosition raises no event, so the TLS handler is run by hand here. The stored port set
    // on the next line then replaces any default it filled in.
    TLSCBChange();
    ChangeText(FormControl::PortEdt, FillingValue(Setting::SmtpPort, Reader::Window));
    ChangeText(FormControl::SubjectEdt, FillingValue(Setting::Subject, Reader::Window));
    ChangeText(FormControl::MsgEdt,
               DecodeMultiLineValue(FillingValue(Setting::Message, Reader::Window)));
    ChangeText(FormControl::UserEdt, FillingValue(Setting::Username, Reader::Window));

    // The box takes the window's default for a new setup, but the stored password is decoded
    // by what the file says (see StoredPasswordIsScrambled).
    std::string passEncrypt = FillingValue(Setting::PasswordScrambled, Reader::AsStored);
    bool storedScrambled = StoredPasswordIsScrambled(passEncrypt);
    const std::string shownEncrypt =
        passEncrypt.empty() ? SettingOf(Setting::PasswordScrambled).windowDefault : passEncrypt;
    // With no stored flag, the box shows the window default, while the password was decoded by the
    // empty flag above.
    ChangeChecked(FormControl::PassCB, StoredPasswordIsScrambled(shownEncrypt));
    ChangeText(
        FormControl::PassEdt,
        PasswordFromStoredForm(FillingValue(Setting::Password, Reader::Window), storedScrambled));

    ChangeText(FormControl::PathEdt, FillingValue(Setting::WatchedFolder, Reader::Window));
    ChangeText(FormControl::TimerSpin,
               std::to_string(TextToInt(FillingValue(Setting::CheckInterval, Reader::Window))));

    // Set directly, not through ChangeText, because the label takes no part in the comparison. It
    // stays Plain until Timer1Timer's first tick.
    view_.SetText(FormControl::ServiceStatusLbl, StateText(services_.state(MonitoredServiceName)));
    view_.SetStatusLabelStyle(StatusLabelStyle::Plain);

    Debug = ReadDebugMode();
    // ChangeChecked runs DebugCBClick only when the box's state changes; DebugEnabled is set again
    // afterwards so it follows the file in either case.
    ChangeChecked(FormControl::DebugCB, Debug);
    DebugEnabled = Debug;
}

void TForm1::FormShown() {
    // All cut-value sentences go into one box after the window is visible. The list is then
    // cleared, so the box appears once per fill.
    if (!cutWhileFilling_.empty()) {
        std::string text;
        for (const std::string& sentence : cutWhileFilling_)
            text += sentence + "\n\n";
        text += "Das Feld zeigt den ganzen Wert. Gespeichert wird er erst, wenn er höchstens " +
                std::to_string(IniValueLimit) + " Zeichen lang ist.";
        view_.ShowMessageBox(ApplicationTitle, text, MessageBoxIcon::Error);
        cutWhileFilling_.clear();
    }
}

// Records a sentence for each cut value, naming the file, section, key and stored length, and
// still returns the value as stored.
std::string TForm1::FillingValue(Setting setting, Reader reader) {
    // Shown whole: a cut value in a field would be written back cut by the next save.
    platform::ProfileValue value = ReadSettingValue(setting, reader);
    if (value.cut) {
        const SettingEntry& entry = SettingOf(setting);
        cutWhileFilling_.push_back(
            CutValueText(IniFileName, entry.section, entry.key, value.storedUnits) + ".");
    }
    return value.stored;
}

void TForm1::FromEdtChange() {
    CheckChanges();
}

// Reads the file on every call, so a save made elsewhere is seen. Any single difference turns the
// save button's shield on, and no difference turns it off.
void TForm1::CheckChanges() {
    // Compared with the values as stored, whole: the window shows a cut value whole.
    const auto stored = [](Setting setting) {
        return ReadSettingValue(setting, Reader::AsStored).stored;
    };
    std::string from = stored(Setting::From);
    std::string to = stored(Setting::To);
    std::string server = stored(Setting::SmtpServer);
    std::string tlsIndex = stored(Setting::TlsIndex);
    std::string port = stored(Setting::SmtpPort);
    std::string user = stored(Setting::Username);
    std::string password = stored(Setting::Password);
    std::string passEncrypt = stored(Setting::PasswordScrambled);
    std::string subject = stored(Setting::Subject);
    std::string message = stored(Setting::Message);
    std::string path = stored(Setting::WatchedFolder);
    std::string interval = stored(Setting::CheckInterval);

    auto text = [&](FormControl control) { return view_.Text(control); };
    bool differs = text(FormControl::FromEdt) != from;
    differs |= text(FormControl::ToEdt) != to;
    differs |= text(FormControl::SMTPEdt) != server;
    // An empty stored index counts as entry 0, so "ohne TLS" against a fresh file is no change.
    differs |= view_.Position(FormControl::TLSCB) != (tlsIndex.empty() ? 0 : TextToInt(tlsIndex));
    differs |= text(FormControl::PortEdt) != port;
    differs |= text(FormControl::UserEdt) != user;
    // Converted only here, in the order of the comparisons, so that with several unreadable
    // keys the first compared one is the error reported.
    bool storedScrambled = StoredPasswordIsScrambled(passEncrypt);
    differs |= text(FormControl::PassEdt) != PasswordFromStoredForm(password, storedScrambled);
    differs |= view_.Checked(FormControl::PassCB) != storedScrambled;
    differs |= text(FormControl::SubjectEdt) != subject;
    differs |= text(FormControl::MsgEdt) != DecodeMultiLineValue(message);
    differs |= text(FormControl::PathEdt) != path;
    // Compared as the parsed number, so spin text that does not parse counts as "0".
    differs |= std::to_string(TimerSpinValue()) != interval;
    SetChangedMarker(differs);
}

// Saves nothing when a value is too long or the address question is declined. Otherwise it writes
// every field, may ask about a restart, and closes the window either way.
void TForm1::Button1Click() {
    auto text = [&](FormControl control) { return view_.Text(control); };
    int interval = TimerSpinValue();
    bool scrambled = view_.Checked(FormControl::PassCB);
    // In the order of writing, each in its stored form.
    const std::vector<std::pair<Setting, std::string>> values = {
        {Setting::CheckInterval, interval >= 10 ? std::to_string(interval) : "10"},
        {Setting::WatchedFolder, text(FormControl::PathEdt)},
        {Setting::Debug, view_.Checked(FormControl::DebugCB) ? "Y" : "N"},
        {Setting::From, text(FormControl::FromEdt)},
        {Setting::To, text(FormControl::ToEdt)},
        {Setting::SmtpServer, text(FormControl::SMTPEdt)},
        {Setting::SmtpPort, text(FormControl::PortEdt)},
        {Setting::Subject, text(FormControl::SubjectEdt)},
        {Setting::Message, EncodeMultiLineValue(text(FormControl::MsgEdt))},
        {Setting::Username, text(FormControl::UserEdt)},
        {Setting::PasswordScrambled, scrambled ? "-1" : "0"},
        {Setting::Password, StoredPasswordForm(text(FormControl::PassEdt), scrambled)},
        {Setting::TlsIndex, std::to_string(view_.Position(FormControl::TLSCB))},
    };
    // The address question is asked only when every length fits.
    if (!ValuesFitTheLimit(values) || !AddressProblemsAccepted())
        return;
    for (const auto& [setting, value] : values)
        WriteSetting(setting, value);

    // Button3Click runs whatever ServiceActionCB shows, which DebugCBClick has set to RESTART when
    // the debug mode differs from the one at start.
    if (restartMarker_ && view_.AskYesNo("Bestätigen", RestartQuestion, DefaultAnswer::Yes))
        Button3Click();
    view_.Close();
}

// Counts UTF-16 units, not UTF-8 bytes: "ä" is two bytes but one unit. Every field that is too
// long is named in one message.
bool TForm1::ValuesFitTheLimit(const std::vector<std::pair<Setting, std::string>>& values) {
    std::string tooLong;
    for (const auto& [setting, value] : values) {
        const std::size_t units = platform::Utf8ToUtf16(value).size();
        if (units > IniValueLimit) {
            tooLong += "Das Feld \"" + FieldLabel(setting) + "\" ist " + std::to_string(units) +
                       " Zeichen lang.\n";
        }
    }
    if (tooLong.empty())
        return true;
    view_.ShowMessageBox(
        ApplicationTitle,
        "Nicht gespeichert: " + tooLong + "\nJedes Feld darf höchstens " +
            std::to_string(IniValueLimit) +
            " Zeichen lang sein, mehr gibt die Einstellungsdatei beim Lesen nicht zurück. Eine "
            "Verteilerliste statt vieler einzelner Empfänger hält das Feld kurz.",
        MessageBoxIcon::Error);
    return false;
}

// Checks the whole From, To and server values; the question defaults to No, so Enter does not
// save.
bool TForm1::AddressProblemsAccepted() {
    const auto problems = AddressSettingProblems(WholeValue(view_.Text(FormControl::FromEdt)),
                                                 WholeValue(view_.Text(FormControl::ToEdt)),
                                                 WholeValue(view_.Text(FormControl::SMTPEdt)));
    if (problems.empty())
        return true;
    std::string text = "Mit diesen Angaben kann der Dienst nicht jede Änderung melden:\n\n";
    for (const AddressSettingProblem& problem : problems)
        text += "- " + problem.text + "\n";
    text += "\nTrotzdem speichern?";
    return view_.AskYesNo("Bestätigen", text, DefaultAnswer::No);
}

void TForm1::Button2Click() {
    view_.Close();
}

void TForm1::DebugCBClick() {
    bool checked = view_.Checked(FormControl::DebugCB);
    // Written before DebugEnabled follows the box: switching on logs nothing for this write,
    // switching off logs it.
    WriteSetting(Setting::Debug, checked ? "Y" : "N");
    Debug = DebugEnabled = checked;
    // Compared with oDebug, the mode at start, so switching back clears both markers again.
    bool differs = Debug != oDebug;
    SetChangedMarker(differs);
    SetRestartMarker(differs);
    // Jumps to RESTART when the mode differs, and otherwise back to the action last chosen by hand
    // or set at start.
    SelectPosition(FormControl::ServiceActionCB, ActionIndex[differs]);
}

void TForm1::ServiceActionCBChange() {
    // Only the no-restart choice is remembered; a choice made while RESTART is forced is kept for
    // when the mode returns.
    ActionIndex[false] = view_.Position(FormControl::ServiceActionCB);
}

void TForm1::Button3Click() {
    int position = view_.Position(FormControl::ServiceActionCB);
    // No selection (-1) does nothing.
    if (position < 0 || position >= static_cast<int>(ServiceActionText.size()))
        return;
    services_.action(MonitoredServiceName, ServiceActionText[position]);
}

// Switching from SSL/TLS to STARTTLS required turns 465 into 587, while 2525 stays as it is.
void TForm1::TLSCBChange() {
    int position = view_.Position(FormControl::TLSCB);
    // No selection (a stored index outside the list) has no default port: the port is kept.
    if (position < 0 || position >= static_cast<int>(TLSDefaultPort.size()))
        return;
    // A port typed by hand (2525, say) is the administrator's choice: only an empty field or
    // another entry's default follows the new entry.
    const std::string port = view_.Text(FormControl::PortEdt);
    const bool isADefault =
        std::find(TLSDefaultPort.begin(), TLSDefaultPort.end(), port) != TLSDefaultPort.end();
    if (!port.empty() && !isADefault)
        return;
    ChangeText(FormControl::PortEdt, TLSDefaultPort[position]);
}

bool TForm1::PortEdtKeyPress(char32_t key) const {
    // Digits and Backspace only, so no sign or space can be typed into the port.
    return key == Backspace || IsDigit(key);
}

void TForm1::SpeedButton1Click() {
    std::string path = view_.Text(FormControl::PathEdt);
    // Starts in the field's folder when that exists, otherwise in the program folder. Cancelling
    // leaves the field unchanged, and a chosen folder goes through ChangeText so the markers
    // follow.
    std::string start = platform::DirectoryExists(path) ? path : platform::ProgramFolder();
    if (auto chosen = view_.BrowseForFolder(FolderChooserTitle, start))
        ChangeText(FormControl::PathEdt, *chosen);
}

void TForm1::Timer1Timer() {
    std::uint32_t state = services_.state(MonitoredServiceName);
    view_.SetText(FormControl::ServiceStatusLbl, StateText(state));
    // The first tick ends the Plain style; after that every state other than running is drawn as
    // an alert.
    view_.SetStatusLabelStyle(state == RunningState ? StatusLabelStyle::Running
                                                    : StatusLabelStyle::Alert);
}

void TForm1::Button4Click() {
    LogWhenDebug("GUI Test | Start Execute");
    auto text = [&](FormControl control) { return view_.Text(control); };
    // Uses the window's current message and folder, not the saved ones.
    std::string body = FormatTestMailBody(text(FormControl::MsgEdt), text(FormControl::PathEdt));
    SendMail(text(FormControl::FromEdt), text(FormControl::ToEdt), text(FormControl::SubjectEdt),
             body, text(FormControl::SMTPEdt), text(FormControl::PortEdt),
             text(FormControl::UserEdt), text(FormControl::PassEdt));
    LogWhenDebug("GUI Test | Execute");
}

void TForm1::SendMail(const std::string& mFrom, const std::string& mTo, const std::string& mSubject,
                      const std::string& mMessage, const std::string& mSMTPServer,
                      const std::string& mSMTPPort, const std::string& mUsername,
                      const std::string& mPassword) {
    SmtpEvents events;
    events.onStatus = [this](const std::string& status) { IdSMTPStatus(status); };
    events.onFailedRecipient = [this](const std::string& address, const SmtpReply& reply) {
        IdSMTPFailedRecipient(address, reply);
    };
    events.onTlsNotAvailable = [this] { IdSMTPTLSNotAvailable(); };
    // The TLS entry comes from the list position rather than a parameter, and the login comes from
    // what the window reads.
    MailSettings mail{.from = mFrom,
                      .to = mTo,
                      .subject = mSubject,
                      .body = mMessage,
                      .server = mSMTPServer,
                      .tlsIndex = std::to_string(view_.Position(FormControl::TLSCB)),
                      .port = mSMTPPort,
                      .username = mUsername,
                      .password = mPassword,
                      .leftOutRecipients = {},
                      .login = ReadMailLogin(Reader::Window)};
    // As the service will send it: an entry that is no mailbox costs the others nothing, and
    // the answer names it.
    SortOutRecipients(mail, WholeValue(mTo));
    // QUIT follows only when the box has been closed.
    SendTestMail(mail, events, [this](const SmtpReply& reply) {
        view_.ShowMessageBox("Informationen", TestMailResultText(reply),
                             MessageBoxIcon::Information);
    });
}

void TForm1::IdSMTPStatus(const std::string& statusText) const {
    LogWhenDebug("GUI | SMTP | Status:" + statusText);
}

void TForm1::IdSMTPFailedRecipient(const std::string& address, const SmtpReply& reply) const {
    // The server's reply lines are kept on the one log line: a line break taken over from the
    // peer would let it write lines of its own into the log.
    std::string replyText;
    for (const std::string& line : reply.lines)
        replyText += (replyText.empty() ? "" : " ") + line;
    LogWhenDebug("GUI | SMTP | Error:" + address + ";" + std::to_string(reply.code) + ";" +
                 replyText);
}

void TForm1::IdSMTPTLSNotAvailable() const {
    LogWhenDebug("GUI | SMTP | INFO: TLS NOT AVAILABLE");
}

// Only a real change sets the text and reruns CheckChanges, so setting the same value again does
// nothing.
void TForm1::ChangeText(FormControl control, const std::string& text) {
    if (view_.Text(control) == text)
        return;
    view_.SetText(control, text);
    FromEdtChange();
}

void TForm1::ChangeChecked(FormControl control, bool checked) {
    if (view_.Checked(control) == checked)
        return;
    view_.SetChecked(control, checked);
    // Any other box only takes the new state; no comparison runs for it here.
    if (control == FormControl::DebugCB)
        DebugCBClick();
}

void TForm1::SelectPosition(FormControl control, int position) {
    int count = static_cast<int>(control == FormControl::TLSCB ? TlsListItems.size()
                                                               : ServiceActionListItems.size());
    // A position outside the list clears the selection: a stored TlsIndex of 7 gives -1. TLSCB has
    // 4 entries and the other list 3.
    view_.SetPosition(control, position >= 0 && position < count ? position : -1);
}

int TForm1::TimerSpinValue() const {
    // Text that is not a number counts as 0.
    return TryTextToInt(view_.Text(FormControl::TimerSpin)).value_or(0);
}

void TForm1::SetChangedMarker(bool on) {
    // The flag and the shield always change together; restartMarker_ decides whether Button1Click
    // asks about a restart.
    changedMarker_ = on;
    view_.SetShield(FormControl::Button1, on);
}

void TForm1::SetRestartMarker(bool on) {
    restartMarker_ = on;
    view_.SetShield(FormControl::Button3, on);
}

void TForm1::LogWhenDebug(const std::string& message) const {
    // Follows Debug, which tracks the check box, not the mode at start.
    if (Debug)
        WriteLog(message, TagMessage);
}
