/*
 * Implements the administrator's console commands: the help and version texts, the
 * per-installation instance lock, the test mail, a single folder check and storing the mail
 * password. Each command catches every std::exception, prints it through PrintError on err and
 * turns the outcome into the exit status the help texts document. CheckOnceCommand acquires the
 * lock through LockInstallation before it reads the start settings and runs the check, and keeps
 * it until it returns, so a second instance of the same installation is refused with status 4
 * instead of running beside it.
 */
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
#include "texts/failure_words.h"

namespace {

// These values are the ones the help texts list: 1 for failure, 3 when a folder could not be read,
// 4 when the installation is already in use; status 2 for an unknown switch is not returned here.
constexpr int FailureStatus = 1;
constexpr int FolderNotReadStatus = 3;
constexpr int AlreadyRunningStatus = 4;

// Error texts carry names, settings values and server text that others chose.
void PrintError(std::ostream& err, const std::exception& error) {
    // SayFailure's text passes through PrintableText, so control characters hidden in names,
    // settings values or server text never reach the terminal or log as they stand.
    err << platform::PrintableText(SayFailure(error)) << std::endl;
}

// The window's box ends its lines with CR LF; a terminal and a log file want LF alone. Inside a
// line, whatever the server sent is shown printable.
std::string PrintableLines(const std::string& text) {
    // Worked example: "250 OK\r\n221 Bye" yields "250 OK\n221 Bye". A text ending in "\r\n" leaves
    // an empty last piece, so the result ends with a single '\n'.
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        // When no '\n' is left, end is npos and substr takes the rest of the text from start.
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        // Only a CR directly before the LF is removed; a CR elsewhere in the line is left for
        // PrintableText to show.
        if (line.ends_with('\r'))
            line.pop_back();
        out += platform::PrintableText(line);
        if (end == std::string::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

// The same commands as Windows writes its switches; QuarvisService.com is the console program
// of the same code, which cmd and PowerShell wait for.
std::string WindowsHelpText() {
    // Returned by AdministratorHelpText only for the Windows switch style.
    return "Aufruf: QuarvisService [Schalter]\n"
           "\n"
           "Ohne Schalter startet der Dienststeuerungs-Manager QuarvisService.exe als Dienst\n"
           "\"Quarvis Service\" (ServiceQuarvis). In der Eingabeaufforderung und in Skripten\n"
           "ist QuarvisService.com (im selben Ordner) dasselbe Programm als Konsolenprogramm:\n"
           "cmd und PowerShell warten auf sein Ende und sehen seinen Exit-Status.\n"
           "\n"
           "  /test-mail   sendet die Testmail mit den gespeicherten Einstellungen und zeigt\n"
           "               die Antwort des Mailservers\n"
           "  /once        prüft den Ordner einmal; bei einer Änderung wird die Mail gesendet\n"
           "               und der neue Stand gespeichert\n"
           "  /status      zeigt, ob der Dienst läuft, seine letzte Prüfung und Mail, den\n"
           "               letzten Fehler und die Einstellungen Heartbeat, MailGap und Ping\n"
           "  /set-password\n"
           "               liest das Kennwort des Mailservers als eine Zeile von der\n"
           "               Standardeingabe und speichert es mit DPAPI geschützt, wie das\n"
           "               Einstellungsfenster (für viele Server per Skript)\n"
           "  /?, /help    zeigt diese Hilfe\n"
           "  /version     zeigt die Version\n"
           "  /install     richtet den Dienst ein\n"
           "  /uninstall   entfernt den Dienst\n"
           "  /silent      mit /install oder /uninstall: kein Fenster; Fehler stehen in der\n"
           "               Ereignisanzeige, auf der Standardfehlerausgabe und im Exit-Status\n"
           "\n"
           "Exit-Status: 0 Erfolg (bei /once auch: keine Änderung), 1 Fehler,\n"
           "2 unbekannter Schalter; bei /once auch 3: geprüft, aber ein Ordner war nicht\n"
           "lesbar, 4: für diese Installation läuft schon der Dienst oder /once.\n"
           "/status: 0 letzte Prüfung gut und aktuell, 1 letzte Prüfung fehlgeschlagen,\n"
           "3 letzte Prüfung zu alt, 4 der Dienst läuft nicht.\n"
           "Die Installation steht in HKLM\\SOFTWARE\\brevon\\Quarvis Service for Antivirus.\n";
}

}  // namespace

// Every style other than SwitchStyle::Windows gets the text with the "--" switches and the systemd
// unit.
std::string AdministratorHelpText(platform::SwitchStyle style) {
    if (style == platform::SwitchStyle::Windows)
        return WindowsHelpText();
    return "Aufruf: QuarvisService [Schalter]\n"
           "\n"
           "Ohne Schalter \xC3\xBC"
           "berwacht QuarvisService den Quarant\xC3\xA4ne-Ordner im Vordergrund, bis SIGTERM\n"
           "oder SIGINT ihn beendet (SIGUSR1 h\xC3\xA4lt an, SIGUSR2 setzt fort, SIGHUP liest\n"
           "QCheck und Debug neu).\n"
           "\n"
           "  --test-mail  sendet die Testmail mit den gespeicherten Einstellungen und zeigt\n"
           "               die Antwort des Mailservers\n"
           "  --once       pr\xC3\xBC"
           "ft den Ordner einmal; bei einer \xC3\x84nderung wird die Mail gesendet\n"
           "               und der neue Stand gespeichert (f\xC3\xBCr cron und \xC3\x9C"
           "berwachung)\n"
           "  --status     zeigt, ob der Dienst l\xC3\xA4uft, seine letzte Pr\xC3\xBC"
           "fung und Mail, den\n"
           "               letzten Fehler und die Einstellungen Heartbeat, MailGap und Ping\n"
           "  --set-password\n"
           "               liest das Kennwort des Mailservers als eine Zeile von der\n"
           "               Standardeingabe und speichert es verschl\xC3\xBCsselt in der\n"
           "               Einstellungsdatei\n"
           "  --help       zeigt diese Hilfe\n"
           "  --version    zeigt die Version\n"
           "  /install     richtet die systemd-Unit ServiceQuarvis.service ein\n"
           "  /uninstall   entfernt sie wieder\n"
           "  /silent      mit /install oder /uninstall: keine Meldung bei Erfolg\n"
           "\n"
           "Exit-Status: 0 Erfolg (bei --once auch: keine \xC3\x84nderung), 1 Fehler,\n"
           "2 unbekannter Schalter; bei --once auch 3: gepr\xC3\xBC"
           "ft, aber ein Ordner war nicht lesbar,\n"
           "4: f\xC3\xBCr diese Installation l\xC3\xA4uft schon ein Dienst oder --once.\n"
           "--status: 0 letzte Pr\xC3\xBC"
           "fung gut und aktuell, 1 letzte Pr\xC3\xBC"
           "fung fehlgeschlagen,\n"
           "3 letzte Pr\xC3\xBC"
           "fung zu alt, 4 kein Dienst l\xC3\xA4uft f\xC3\xBCr diese Installation.\n"
           "Die Installation steht in $QUARVIS_HKLM (Vorgabe /etc/quarvis/hklm.reg).\n";
}

std::string VersionText() {
    // QUARVIS_VERSION is appended to the program name, giving the single line that the version
    // switch prints.
    return std::string("QuarvisService ") + QUARVIS_VERSION;
}

// CheckInstallation runs first, so an installation that fails the check is reported before any
// lock file is attempted.
platform::InstanceLock LockInstallation() {
    CheckInstallation();
    // The lock file sits beside the database, so two installations with different database files
    // never block each other.
    const std::string path = DatabaseFileName + ".lock";
    auto lock = platform::InstanceLock::TryAcquire(path);
    // An empty result means the lock is held elsewhere.
    if (!lock) {
        // Thrown as InstallationInUse, which CheckOnceCommand catches separately to return
        // AlreadyRunningStatus instead of FailureStatus.
        throw InstallationInUse(
            "F\xC3\xBCr diese Installation l\xC3\xA4uft bereits ein "
            "QuarvisService (Sperrdatei " +
            path +
            "); ein zweiter w\xC3\xBCrde jede \xC3\x84nderung "
            "doppelt melden");
    }
    // Ownership of the lock passes to the caller; it lasts as long as the returned object does.
    return std::move(*lock);
}

int TestMailCommand(std::ostream& out, std::ostream& err) {
    try {
        CheckInstallation();
        // DebugEnabled is a shared setting that is refreshed from the settings here, before the
        // mail settings are read and the mail is sent.
        DebugEnabled = ReadDebugMode();
        // The fields as the window shows them after it has been filled from the settings file (a
        // stored TLS index outside the list selects nothing, which the send refuses as the
        // window does).
        const MailSettings mail =
            ReadMailSettings(MailSettingsReader::Window,
                             [](const std::string& messageTemplate, const std::string& folder) {
                                 return FormatTestMailBody(messageTemplate, folder);
                             });
        // The callback prints each reply it is given as printable lines ending in LF; the command
        // returns 0 only if SendTestMail returns without throwing.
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
        // The lock is taken before anything is read, and it stays held through RunSingleCheck
        // until this function returns.
        const platform::InstanceLock lock = LockInstallation();
        service.ReadStartSettings();
        // RunSingleCheck sends the mail and saves the new state itself; this function only maps
        // the result to a status.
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

// Only the first line of in is read; anything after it is ignored.
int SetPasswordCommand(std::istream& in, std::ostream& out, std::ostream& err) {
    try {
        CheckInstallation();
        std::string password;
        std::getline(in, password);
        // A Windows pipe delivers "secret\r\n", which getline leaves as "secret\r"; the CR is
        // stripped. A line of just "\r" therefore counts as empty below.
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
        // Nothing on standard input is a script that forgot to pass the password: it must not
        // wipe the one that works.
        if (password.empty()) {
            // Status 1 with this message, and no call to StorePassword, so the stored password
            // stays as it was.
            err << "Kein Kennwort auf der Standardeingabe; die Einstellungen bleiben unver\xC3\xA4"
                   "ndert"
                << std::endl;
            return FailureStatus;
        }
        StorePassword(password, true);
        // The settings file's name is printed through PrintableText, like every other text that
        // reaches the console.
        out << "Kennwort gesch\xC3\xBCtzt gespeichert in " << platform::PrintableText(IniFileName)
            << std::endl;
        return 0;
    } catch (const std::exception& error) {
        PrintError(err, error);
        return FailureStatus;
    }
}
