/*
 * Returns the fixed German texts of the program's command line. There are two help screens: one
 * for the Windows build, whose switches start with a slash, and one for the POSIX build, where
 * most switches take two dashes but /install, /uninstall and /silent keep the slash. There are
 * also four one-line messages whose %1 takes a detail filled in by the caller. Each entry is a
 * string_view over a literal, so it stays valid for the whole run.
 */
#include "texts/admin_words.h"

std::string_view Words(AdminWords id) {
    switch (id) {
        case AdminWords::WindowsHelp:
            // The adjacent literals are joined into one string, and where the source breaks a
            // literal has no meaning: only the embedded \n ends an output line, so "als " and
            // "Dienst\n" print on one line. The doubled backslashes of the registry path print as
            // single ones. The exit codes listed near the end are plain text, and nothing in this
            // function ties them to the values the program returns.
            return "Aufruf: QuarvisService [Schalter]\n"
                   "\n"
                   "Ohne Schalter startet der Dienststeuerungs-Manager QuarvisService.exe als "
                   "Dienst\n"
                   "\"Quarvis Service\" (ServiceQuarvis). In der Eingabeaufforderung und in "
                   "Skripten\n"
                   "ist QuarvisService.com (im selben Ordner) dasselbe Programm als "
                   "Konsolenprogramm:\n"
                   "cmd und PowerShell warten auf sein Ende und sehen seinen Exit-Status.\n"
                   "\n"
                   "  /test-mail   sendet die Testmail mit den gespeicherten Einstellungen und "
                   "zeigt\n"
                   "               die Antwort des Mailservers\n"
                   "  /once        prüft den Ordner einmal; bei einer Änderung wird die Mail "
                   "gesendet\n"
                   "               und der neue Stand gespeichert\n"
                   "  /status      zeigt, ob der Dienst läuft, seine letzte Prüfung und Mail, den\n"
                   "               letzten Fehler und die Einstellungen Heartbeat, MailGap und "
                   "Ping\n"
                   "  /set-password\n"
                   "               liest das Kennwort des Mailservers als eine Zeile von der\n"
                   "               Standardeingabe und speichert es mit DPAPI geschützt, wie das\n"
                   "               Einstellungsfenster (für viele Server per Skript)\n"
                   "  /?, /help    zeigt diese Hilfe\n"
                   "  /version     zeigt die Version\n"
                   "  /install     richtet den Dienst ein\n"
                   "  /uninstall   entfernt den Dienst\n"
                   "  /silent      mit /install oder /uninstall: kein Fenster; Fehler stehen in "
                   "der\n"
                   "               Ereignisanzeige, auf der Standardfehlerausgabe und im "
                   "Exit-Status\n"
                   "\n"
                   "Exit-Status: 0 Erfolg (bei /once auch: keine Änderung), 1 Fehler,\n"
                   "2 unbekannter Schalter; bei /once auch 3: geprüft, aber ein Ordner war nicht\n"
                   "lesbar, 4: für diese Installation läuft schon der Dienst oder /once.\n"
                   "/status: 0 letzte Prüfung gut und aktuell, 1 letzte Prüfung fehlgeschlagen,\n"
                   "3 letzte Prüfung zu alt, 4 der Dienst läuft nicht.\n"
                   "Die Installation steht in HKLM\\SOFTWARE\\brevon\\Quarvis Service for "
                   "Antivirus.\n";
        case AdminWords::PosixHelp:
            // Differs from the Windows text in several ways. The default run stays in the
            // foreground until SIGTERM or SIGINT and reacts to SIGUSR1, SIGUSR2 and SIGHUP, the
            // password is stored encrypted in the settings file, and /install sets up a systemd
            // unit. Code 4 of --status speaks of no service running for this installation.
            return "Aufruf: QuarvisService [Schalter]\n"
                   "\n"
                   "Ohne Schalter überwacht QuarvisService den Quarantäne-Ordner im Vordergrund, "
                   "bis SIGTERM\n"
                   "oder SIGINT ihn beendet (SIGUSR1 hält an, SIGUSR2 setzt fort, SIGHUP liest\n"
                   "QCheck und Debug neu).\n"
                   "\n"
                   "  --test-mail  sendet die Testmail mit den gespeicherten Einstellungen und "
                   "zeigt\n"
                   "               die Antwort des Mailservers\n"
                   "  --once       prüft den Ordner einmal; bei einer Änderung wird die Mail "
                   "gesendet\n"
                   "               und der neue Stand gespeichert (für cron und Überwachung)\n"
                   "  --status     zeigt, ob der Dienst läuft, seine letzte Prüfung und Mail, den\n"
                   "               letzten Fehler und die Einstellungen Heartbeat, MailGap und "
                   "Ping\n"
                   "  --set-password\n"
                   "               liest das Kennwort des Mailservers als eine Zeile von der\n"
                   "               Standardeingabe und speichert es verschlüsselt in der\n"
                   "               Einstellungsdatei\n"
                   "  --help       zeigt diese Hilfe\n"
                   "  --version    zeigt die Version\n"
                   "  /install     richtet die systemd-Unit ServiceQuarvis.service ein\n"
                   "  /uninstall   entfernt sie wieder\n"
                   "  /silent      mit /install oder /uninstall: keine Meldung bei Erfolg\n"
                   "\n"
                   "Exit-Status: 0 Erfolg (bei --once auch: keine Änderung), 1 Fehler,\n"
                   "2 unbekannter Schalter; bei --once auch 3: geprüft, aber ein Ordner war nicht "
                   "lesbar,\n"
                   "4: für diese Installation läuft schon ein Dienst oder --once.\n"
                   "--status: 0 letzte Prüfung gut und aktuell, 1 letzte Prüfung fehlgeschlagen,\n"
                   "3 letzte Prüfung zu alt, 4 kein Dienst läuft für diese Installation.\n"
                   "Die Installation steht in $QUARVIS_HKLM (Vorgabe /etc/quarvis/hklm.reg).\n";
        case AdminWords::InstallationInUse:
            // %1 names the lock file. The sentence gives the reason for the refusal: a second
            // instance on the same installation would report each change twice.
            return "Für diese Installation läuft bereits ein QuarvisService (Sperrdatei %1); ein "
                   "zweiter würde jede Änderung doppelt melden";
        case AdminWords::NoPasswordGiven:
            // Has no placeholder and tells that the settings are left as they were when standard
            // input gave no password line.
            return "Kein Kennwort auf der Standardeingabe; die Einstellungen bleiben unverändert";
        case AdminWords::PasswordStored:
            // %1 is where the protected password was written.
            return "Kennwort geschützt gespeichert in %1";
        case AdminWords::UnknownSwitch:
            // %1 is the switch that was not recognised.
            return "Unbekannter Schalter: %1";
    }
    // Reached only for an id outside the enumerators, which then gets an empty view instead of a
    // sentence.
    return {};
}
