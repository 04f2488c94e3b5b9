#include "MainForm.h"

#include <exception>
#include <optional>

#include "LoadFunctions.h"
#include "MultiLineValue.h"
#include "PasswordStore.h"
#include "TestMail.h"
#include "TextConversion.h"
#include "mail/TestMailBody.h"
#include "platform/files.h"

const char* const ApplicationTitle = "QuarvisService GUI";
const char* const MonitoredServiceName = "ServiceQuarvis";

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
const std::array<const char*, 3> ServiceActionText = {"START", "STOP", "RESTART"};
// STARTTLS required is mail submission (587); 465 is the port of TLS from the first byte, and a
// STARTTLS client that knocks there waits for a greeting that never comes.
const std::array<const char*, 4> TLSDefaultPort = {"25", "465", "587", "25"};

// The positions are the stored "TLSIndex"; the captions say what each one does, so that the
// entry that may send unencrypted cannot be taken for the one that refuses to.
const std::array<const char*, 4> TlsListItems = {
    "ohne TLS", "SSL/TLS (ab Verbindungsbeginn)", "STARTTLS (erforderlich)",
    "STARTTLS (wenn angeboten, sonst unverschlüsselt)"};
const std::array<const char*, 3> ServiceActionListItems = {"Dienst starten", "Dienst stoppen",
                                                           "Dienst neu starten"};

namespace {

const char* const RestartQuestion =
    "Einige Änderungen werden erst nach Neustart übernommen.\n\n"
    "Soll der Dienst jetzt neu gestartet werden?";
const char* const FolderChooserTitle = "Bitte ein Verzeichnis auswählen";
constexpr int RunningState = 4;
constexpr char32_t Backspace = 8;
constexpr char32_t Enter = 13;

std::string StateText(std::uint32_t state) {
    return state < ServiceStateText.size() ? ServiceStateText[state] : ServiceStateText[0];
}

bool IsDigit(char32_t key) {
    return key >= U'0' && key <= U'9';
}

}  // namespace

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

void ShowTopLevelError(FormView& view, const std::string& message) {
    view.ShowMessageBox(ApplicationTitle, ErrorBoxText(message), MessageBoxIcon::Error);
}

bool RunGuarded(FormView& view, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        ShowTopLevelError(view, error.what());
    }
    return false;
}

std::string InstallationErrorText() {
    return std::string(
               "QuarvisService wurde nicht richtig installiert. Bitte installieren Sie das "
               "Programm neu oder wenden Sie sich an:\n\n") +
           QUARVIS_MAKER_WEB + " | " + QUARVIS_MAKER_MAIL;
}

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
    ActionIndex[false] = services_.state(MonitoredServiceName) == RunningState ? 1 : 0;
    ActionIndex[true] = 2;
    if (Debug)
        WriteLog("GUI | Initialize", TagOk);
    return true;
}

void TForm1::FormShow() {
    ReadInstallPaths();
    ChangeText(FormControl::FromEdt, ReadSetting(Setting::From, Reader::Window));
    ChangeText(FormControl::ToEdt, ReadSetting(Setting::To, Reader::Window));
    ChangeText(FormControl::SMTPEdt, ReadSetting(Setting::SmtpServer, Reader::Window));
    SelectPosition(FormControl::TLSCB, TextToInt(ReadSetting(Setting::TlsIndex, Reader::Window)));
    TLSCBChange();
    ChangeText(FormControl::PortEdt, ReadSetting(Setting::SmtpPort, Reader::Window));
    ChangeText(FormControl::SubjectEdt, ReadSetting(Setting::Subject, Reader::Window));
    ChangeText(FormControl::MsgEdt,
               DecodeMultiLineValue(ReadSetting(Setting::Message, Reader::Window)));
    ChangeText(FormControl::UserEdt, ReadSetting(Setting::Username, Reader::Window));

    // The box takes the window's default for a new setup, but the stored password is decoded
    // by what the file says (see StoredPasswordIsScrambled).
    std::string passEncrypt = ReadSetting(Setting::PasswordScrambled, Reader::AsStored);
    bool storedScrambled = StoredPasswordIsScrambled(passEncrypt);
    const std::string shownEncrypt =
        passEncrypt.empty() ? SettingOf(Setting::PasswordScrambled).windowDefault : passEncrypt;
    ChangeChecked(FormControl::PassCB, StoredPasswordIsScrambled(shownEncrypt));
    ChangeText(
        FormControl::PassEdt,
        PasswordFromStoredForm(ReadSetting(Setting::Password, Reader::Window), storedScrambled));

    ChangeText(FormControl::PathEdt, ReadSetting(Setting::WatchedFolder, Reader::Window));
    ChangeText(FormControl::TimerSpin,
               std::to_string(TextToInt(ReadSetting(Setting::CheckInterval, Reader::Window))));

    view_.SetText(FormControl::ServiceStatusLbl, StateText(services_.state(MonitoredServiceName)));
    view_.SetStatusLabelStyle(StatusLabelStyle::Plain);

    Debug = ReadDebugMode();
    ChangeChecked(FormControl::DebugCB, Debug);
    DebugEnabled = Debug;
}

void TForm1::FromEdtChange() {
    CheckChanges();
}

void TForm1::CheckChanges() {
    std::string from = ReadSetting(Setting::From, Reader::AsStored);
    std::string to = ReadSetting(Setting::To, Reader::AsStored);
    std::string server = ReadSetting(Setting::SmtpServer, Reader::AsStored);
    std::string tlsIndex = ReadSetting(Setting::TlsIndex, Reader::AsStored);
    std::string port = ReadSetting(Setting::SmtpPort, Reader::AsStored);
    std::string user = ReadSetting(Setting::Username, Reader::AsStored);
    std::string password = ReadSetting(Setting::Password, Reader::AsStored);
    std::string passEncrypt = ReadSetting(Setting::PasswordScrambled, Reader::AsStored);
    std::string subject = ReadSetting(Setting::Subject, Reader::AsStored);
    std::string message = ReadSetting(Setting::Message, Reader::AsStored);
    std::string path = ReadSetting(Setting::WatchedFolder, Reader::AsStored);
    std::string interval = ReadSetting(Setting::CheckInterval, Reader::AsStored);

    auto text = [&](FormControl control) { return view_.Text(control); };
    bool differs = text(FormControl::FromEdt) != from;
    differs |= text(FormControl::ToEdt) != to;
    differs |= text(FormControl::SMTPEdt) != server;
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
    differs |= std::to_string(TimerSpinValue()) != interval;
    SetChangedMarker(differs);
}

void TForm1::Button1Click() {
    auto text = [&](FormControl control) { return view_.Text(control); };
    int interval = TimerSpinValue();
    WriteSetting(Setting::CheckInterval, interval >= 10 ? std::to_string(interval) : "10");
    WriteSetting(Setting::WatchedFolder, text(FormControl::PathEdt));
    WriteSetting(Setting::Debug, view_.Checked(FormControl::DebugCB) ? "Y" : "N");
    WriteSetting(Setting::From, text(FormControl::FromEdt));
    WriteSetting(Setting::To, text(FormControl::ToEdt));
    WriteSetting(Setting::SmtpServer, text(FormControl::SMTPEdt));
    WriteSetting(Setting::SmtpPort, text(FormControl::PortEdt));
    WriteSetting(Setting::Subject, text(FormControl::SubjectEdt));
    WriteSetting(Setting::Message, EncodeMultiLineValue(text(FormControl::MsgEdt)));
    WriteSetting(Setting::Username, text(FormControl::UserEdt));
    StorePassword(text(FormControl::PassEdt), view_.Checked(FormControl::PassCB));
    WriteSetting(Setting::TlsIndex, std::to_string(view_.Position(FormControl::TLSCB)));

    if (restartMarker_ && view_.AskYesNo("Bestätigen", RestartQuestion))
        Button3Click();
    view_.Close();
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
    bool differs = Debug != oDebug;
    SetChangedMarker(differs);
    SetRestartMarker(differs);
    SelectPosition(FormControl::ServiceActionCB, ActionIndex[differs]);
}

void TForm1::ServiceActionCBChange() {
    ActionIndex[false] = view_.Position(FormControl::ServiceActionCB);
}

void TForm1::Button3Click() {
    int position = view_.Position(FormControl::ServiceActionCB);
    if (position < 0 || position >= static_cast<int>(ServiceActionText.size()))
        return;
    services_.action(MonitoredServiceName, ServiceActionText[position]);
}

void TForm1::TLSCBChange() {
    int position = view_.Position(FormControl::TLSCB);
    // No selection (a stored index outside the list) has no default port: the port is kept.
    if (position < 0 || position >= static_cast<int>(TLSDefaultPort.size()))
        return;
    ChangeText(FormControl::PortEdt, TLSDefaultPort[position]);
}

bool TForm1::PortEdtKeyPress(char32_t key) const {
    return key == Backspace || IsDigit(key);
}

void TForm1::SpeedButton1Click() {
    std::string path = view_.Text(FormControl::PathEdt);
    std::string start = platform::DirectoryExists(path) ? path : platform::ProgramFolder();
    if (auto chosen = view_.BrowseForFolder(FolderChooserTitle, start))
        ChangeText(FormControl::PathEdt, *chosen);
}

void TForm1::Timer1Timer() {
    std::uint32_t state = services_.state(MonitoredServiceName);
    view_.SetText(FormControl::ServiceStatusLbl, StateText(state));
    view_.SetStatusLabelStyle(state == RunningState ? StatusLabelStyle::Running
                                                    : StatusLabelStyle::Alert);
}

void TForm1::Button4Click() {
    LogWhenDebug("GUI Test | Start Execute");
    auto text = [&](FormControl control) { return view_.Text(control); };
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
    const MailSettings mail{.from = mFrom,
                            .to = mTo,
                            .subject = mSubject,
                            .body = mMessage,
                            .server = mSMTPServer,
                            .tlsIndex = std::to_string(view_.Position(FormControl::TLSCB)),
                            .port = mSMTPPort,
                            .username = mUsername,
                            .password = mPassword};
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
    if (control == FormControl::DebugCB)
        DebugCBClick();
}

void TForm1::SelectPosition(FormControl control, int position) {
    int count = static_cast<int>(control == FormControl::TLSCB ? TlsListItems.size()
                                                               : ServiceActionListItems.size());
    view_.SetPosition(control, position >= 0 && position < count ? position : -1);
}

int TForm1::TimerSpinValue() const {
    return TryTextToInt(view_.Text(FormControl::TimerSpin)).value_or(0);
}

void TForm1::SetChangedMarker(bool on) {
    changedMarker_ = on;
    view_.SetShield(FormControl::Button1, on);
}

void TForm1::SetRestartMarker(bool on) {
    restartMarker_ = on;
    view_.SetShield(FormControl::Button3, on);
}

void TForm1::LogWhenDebug(const std::string& message) const {
    if (Debug)
        WriteLog(message, TagMessage);
}
