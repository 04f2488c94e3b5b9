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

const std::array<WindowWords, 8> ServiceStateText = {
    WindowWords::StateUnknown,      WindowWords::StateStopped, WindowWords::StateStartPending,
    WindowWords::StateStopPending,  WindowWords::StateRunning, WindowWords::StateContinuePending,
    WindowWords::StatePausePending, WindowWords::StatePaused,
};
const std::array<const char*, 3> ServiceActionText = {"START", "STOP", "RESTART"};
// STARTTLS required is mail submission (587); 465 is the port of TLS from the first byte, and a
// STARTTLS client that knocks there waits for a greeting that never comes.
const std::array<const char*, 4> TLSDefaultPort = {"25", "465", "587", "25"};

// The positions are the stored "TLSIndex"; the captions say what each one does, so that the
// entry that may send unencrypted cannot be taken for the one that refuses to.
const std::array<WindowWords, 4> TlsListItems = {WindowWords::TlsNone, WindowWords::TlsFromTheStart,
                                                 WindowWords::TlsStartTlsRequired,
                                                 WindowWords::TlsStartTlsIfOffered};
// What the closed list shows in its 90 pixels; the two STARTTLS entries must not look alike.
const std::array<WindowWords, 4> TlsShortItems = {
    WindowWords::TlsNone, WindowWords::TlsFromTheStartShort, WindowWords::TlsStartTlsRequiredShort,
    WindowWords::TlsStartTlsIfOfferedShort};
const std::array<WindowWords, 3> ServiceActionListItems = {
    WindowWords::ActionStart, WindowWords::ActionStop, WindowWords::ActionRestart};

namespace {

constexpr int RunningState = 4;
constexpr char32_t Backspace = 8;
constexpr char32_t Enter = 13;

// The names of the fields whose text saving writes, for the messages that name them.
const std::pair<Setting, WindowWords> FieldNames[] = {
    {Setting::WatchedFolder, WindowWords::FieldPath},
    {Setting::From, WindowWords::FieldFrom},
    {Setting::To, WindowWords::FieldTo},
    {Setting::SmtpServer, WindowWords::FieldServer},
    {Setting::SmtpPort, WindowWords::FieldPort},
    {Setting::Subject, WindowWords::FieldSubject},
    {Setting::Message, WindowWords::FieldMessage},
    {Setting::Username, WindowWords::FieldUsername},
    {Setting::Password, WindowWords::FieldPassword},
};

std::string FieldName(Setting setting) {
    for (const auto& [named, name] : FieldNames) {
        if (named == setting)
            return Say(name);
    }
    return SettingOf(setting).key;
}

std::string StateText(std::uint32_t state) {
    return Say(state < ServiceStateText.size() ? ServiceStateText[state] : ServiceStateText[0]);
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
        ShowTopLevelError(view, SayFailure(error));
    }
    return false;
}

std::string InstallationErrorText() {
    return Say(WindowWords::InstallationBroken, QUARVIS_MAKER_WEB, QUARVIS_MAKER_MAIL);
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
        view_.ShowMessageBox(Say(WindowWords::ErrorCaption), InstallationErrorText(),
                             MessageBoxIcon::Error);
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
    cutWhileFilling_.clear();
    ChangeText(FormControl::FromEdt, FillingValue(Setting::From, Reader::Window));
    ChangeText(FormControl::ToEdt, FillingValue(Setting::To, Reader::Window));
    ChangeText(FormControl::SMTPEdt, FillingValue(Setting::SmtpServer, Reader::Window));
    SelectPosition(FormControl::TLSCB, TextToInt(FillingValue(Setting::TlsIndex, Reader::Window)));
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
    ChangeChecked(FormControl::PassCB, StoredPasswordIsScrambled(shownEncrypt));
    ChangeText(
        FormControl::PassEdt,
        PasswordFromStoredForm(FillingValue(Setting::Password, Reader::Window), storedScrambled));

    ChangeText(FormControl::PathEdt, FillingValue(Setting::WatchedFolder, Reader::Window));
    ChangeText(FormControl::TimerSpin,
               std::to_string(TextToInt(FillingValue(Setting::CheckInterval, Reader::Window))));

    view_.SetText(FormControl::ServiceStatusLbl, StateText(services_.state(MonitoredServiceName)));
    view_.SetStatusLabelStyle(StatusLabelStyle::Plain);

    Debug = ReadDebugMode();
    ChangeChecked(FormControl::DebugCB, Debug);
    DebugEnabled = Debug;
}

void TForm1::FormShown() {
    if (!cutWhileFilling_.empty()) {
        std::string text;
        for (const std::string& sentence : cutWhileFilling_)
            text += sentence + "\n\n";
        text += Say(WindowWords::CutValuesShownWhole, std::to_string(IniValueLimit));
        view_.ShowMessageBox(ApplicationTitle, text, MessageBoxIcon::Error);
        cutWhileFilling_.clear();
    }
}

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
    bool scrambled = view_.Checked(FormControl::PassCB);
    const std::string password = text(FormControl::PassEdt);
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
        {Setting::Password, StoredPasswordForm(password, scrambled)},
        {Setting::TlsIndex, std::to_string(view_.Position(FormControl::TLSCB))},
    };
    if (!ValuesFitTheLimit(values) || !AddressProblemsAccepted())
        return;
    // The password pair goes through the one writer that the service's "--set-password" uses
    // too, in its place among the others.
    for (const auto& [setting, value] : values) {
        if (setting == Setting::PasswordScrambled)
            StorePassword(password, scrambled);
        else if (setting != Setting::Password)
            WriteSetting(setting, value);
    }

    if (restartMarker_ && view_.AskYesNo(Say(WindowWords::ConfirmCaption),
                                         Say(WindowWords::RestartQuestion), DefaultAnswer::Yes))
        Button3Click();
    view_.Close();
}

bool TForm1::ValuesFitTheLimit(const std::vector<std::pair<Setting, std::string>>& values) {
    std::string tooLong;
    for (const auto& [setting, value] : values) {
        const std::size_t units = platform::Utf8ToUtf16(value).size();
        if (units > IniValueLimit) {
            tooLong += Say(WindowWords::FieldTooLong, FieldName(setting), std::to_string(units));
            tooLong += '\n';
        }
    }
    if (tooLong.empty())
        return true;
    view_.ShowMessageBox(ApplicationTitle,
                         Say(WindowWords::NotSavedTooLong, tooLong, std::to_string(IniValueLimit)),
                         MessageBoxIcon::Error);
    return false;
}

bool TForm1::AddressProblemsAccepted() {
    const auto problems = AddressSettingProblems(WholeValue(view_.Text(FormControl::FromEdt)),
                                                 WholeValue(view_.Text(FormControl::ToEdt)),
                                                 WholeValue(view_.Text(FormControl::SMTPEdt)));
    if (problems.empty())
        return true;
    std::string lines;
    for (const AddressSettingProblem& problem : problems)
        lines += Say(WindowWords::AddressProblem, problem.text) + '\n';
    return view_.AskYesNo(Say(WindowWords::ConfirmCaption),
                          Say(WindowWords::AddressProblemsQuestion, lines), DefaultAnswer::No);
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
    return key == Backspace || IsDigit(key);
}

void TForm1::SpeedButton1Click() {
    std::string path = view_.Text(FormControl::PathEdt);
    std::string start = platform::DirectoryExists(path) ? path : platform::ProgramFolder();
    if (auto chosen = view_.BrowseForFolder(Say(WindowWords::FolderChooserTitle), start))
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
        view_.ShowMessageBox(Say(WindowWords::InformationCaption), TestMailResultText(reply),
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
