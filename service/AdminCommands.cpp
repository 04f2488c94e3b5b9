#include "AdminCommands.h"

#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "LoadFunctions.h"
#include "MailSettings.h"
#include "PasswordStore.h"
#include "QuarvisServiceUnit.h"
#include "TestMail.h"
#include "mail/TestMailBody.h"
#include "platform/printable.h"
#include "texts/admin_words.h"
#include "texts/failure_words.h"

namespace {

constexpr int FailureStatus = 1;
constexpr int FolderNotReadStatus = 3;
constexpr int AlreadyRunningStatus = 4;

// Error texts carry names, settings values and server text that others chose.
void PrintError(std::ostream& err, const std::exception& error) {
    err << platform::PrintableText(SayFailure(error)) << std::endl;
}

// The window's box ends its lines with CR LF; a terminal and a log file want LF alone. Inside a
// line, whatever the server sent is shown printable.
std::string PrintableLines(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (line.ends_with('\r'))
            line.pop_back();
        out += platform::PrintableText(line);
        if (end == std::string::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

}  // namespace

std::string AdministratorHelpText(platform::SwitchStyle style) {
    // The same commands as Windows writes its switches; QuarvisService.com is the console
    // program of the same code, which cmd and PowerShell wait for.
    return std::string(Words(style == platform::SwitchStyle::Windows ? AdminWords::WindowsHelp
                                                                     : AdminWords::PosixHelp));
}

std::string VersionText() {
    return std::string("QuarvisService ") + QUARVIS_VERSION;
}

platform::InstanceLock LockInstallation() {
    CheckInstallation();
    const std::string path = DatabaseFileName + ".lock";
    auto lock = platform::InstanceLock::TryAcquire(path);
    if (!lock) {
        throw InstallationInUse(Say(AdminWords::InstallationInUse, path));
    }
    return std::move(*lock);
}

int TestMailCommand(std::ostream& out, std::ostream& err) {
    try {
        CheckInstallation();
        DebugEnabled = ReadDebugMode();
        // The fields as the window shows them after it has been filled from the settings file (a
        // stored TLS index outside the list selects nothing, which the send refuses as the
        // window does).
        const MailSettings mail =
            ReadMailSettings(MailSettingsReader::Window,
                             [](const std::string& messageTemplate, const std::string& folder) {
                                 return FormatTestMailBody(messageTemplate, folder);
                             });
        SendTestMail(mail, {}, [&out](const SmtpReply& reply) {
            out << PrintableLines(TestMailResultText(reply)) << std::endl;
        });
        return 0;
    } catch (const std::exception& error) {
        PrintError(err, error);
        return FailureStatus;
    }
}

int CheckOnceCommand(TServiceQuarvis& service, std::ostream& err) {
    try {
        const platform::InstanceLock lock = LockInstallation();
        service.ReadStartSettings();
        service.RunSingleCheck();
        // The check is done and its mail sent; a folder it could not read was reported above,
        // but cron and monitoring only see the status.
        return service.LastCheckMissedFolders() ? FolderNotReadStatus : 0;
    } catch (const InstallationInUse& error) {
        PrintError(err, error);
        return AlreadyRunningStatus;
    } catch (const std::exception& error) {
        PrintError(err, error);
        return FailureStatus;
    }
}

int SetPasswordCommand(std::istream& in, std::ostream& out, std::ostream& err) {
    try {
        CheckInstallation();
        std::string password;
        std::getline(in, password);
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
        // Nothing on standard input is a script that forgot to pass the password: it must not
        // wipe the one that works.
        if (password.empty()) {
            err << Say(AdminWords::NoPasswordGiven) << std::endl;
            return FailureStatus;
        }
        StorePassword(password, true);
        out << Say(AdminWords::PasswordStored, platform::PrintableText(IniFileName)) << std::endl;
        return 0;
    } catch (const std::exception& error) {
        PrintError(err, error);
        return FailureStatus;
    }
}
