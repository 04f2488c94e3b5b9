#include "AdminCommands.h"

#include <ostream>
#include <stdexcept>

#include "LoadFunctions.h"
#include "MailText.h"
#include "PasswordStore.h"
#include "QuarvisServiceUnit.h"
#include "TestMail.h"
#include "TextConversion.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

std::string Setting(const char* section, const char* key, const char* defaultValue = "") {
    return GetIni(IniFileName, section, key, defaultValue);
}

// A missing installation or settings that this user may not read would read as empty and make
// the command report something beside the point (a mail server "" that cannot be reached); say
// what is wrong instead.
void RequireReadableSettings() {
    ReadInstallPaths();
    if (IniFileName.empty()) {
        CheckInstallation();  // names the installation key and the file that stands for it
    }
    if (platform::FileExists(IniFileName)) {
        platform::ReadFileBytes(IniFileName);
    }
}

// The window's fields after it has been filled from the settings file, in the same order and
// with the same defaults and conversions (a stored TLS index outside the list selects nothing,
// which SendTestMail refuses as the window does).
TestMailSettings StoredTestMailSettings() {
    TestMailSettings mail;
    mail.from = Setting("SMTP", "From");
    mail.to = Setting("SMTP", "To");
    mail.server = Setting("SMTP", "SMTPServer");
    mail.tlsPosition = TextToInt(Setting("SMTP", "TLSIndex", "0"));
    mail.port = Setting("SMTP", "SMTPPort", "25");
    mail.subject = Setting("SMTP", "Subject");
    const std::string messageTemplate = DecodeMultiLineValue(Setting("SMTP", "Message"));
    mail.username = Setting("SMTP", "Username");
    const bool scrambled = StoredPasswordIsScrambled(Setting("General", "PassEncrypt"));
    mail.password = PasswordFromStoredForm(Setting("SMTP", "Password"), scrambled);
    mail.body = FormatTestMailBody(messageTemplate, Setting("General", "QPath"));
    return mail;
}

// The window's box ends its lines with CR LF; a terminal and a log file want LF alone.
std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

}  // namespace

std::string AdministratorHelpText() {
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
           "  --help       zeigt diese Hilfe\n"
           "  --version    zeigt die Version\n"
           "  /install     richtet die systemd-Unit ServiceQuarvis.service ein\n"
           "  /uninstall   entfernt sie wieder\n"
           "  /silent      mit /install oder /uninstall: keine Meldung bei Erfolg\n"
           "\n"
           "Exit-Status: 0 Erfolg (bei --once auch: keine \xC3\x84nderung), 1 Fehler,\n"
           "2 unbekannter Schalter.\n"
           "Die Installation steht in $QUARVIS_HKLM (Vorgabe /etc/quarvis/hklm.reg).\n";
}

std::string VersionText() {
    return std::string("QuarvisService ") + QUARVIS_VERSION;
}

int TestMailCommand(std::ostream& out, std::ostream& err) {
    try {
        RequireReadableSettings();
        DebugEnabled = platform::ToUpper(Setting("Debug", "Debug")) == "Y";
        SendTestMail(StoredTestMailSettings(), {}, [&out](const SmtpReply& reply) {
            out << WithoutCarriageReturns(TestMailResultText(reply)) << std::endl;
        });
        return 0;
    } catch (const std::exception& error) {
        err << error.what() << std::endl;
        return 1;
    }
}

int CheckOnceCommand(TServiceQuarvis& service, std::ostream& err) {
    try {
        RequireReadableSettings();
        service.ReadStartSettings();
        service.RunCheck();
        return 0;
    } catch (const std::exception& error) {
        err << error.what() << std::endl;
        return 1;
    }
}
