/*
 * Maps each ServiceWords id to the German text the folder-watching service logs, reports or shows.
 * The texts cover read-only folders, unreadable and recovered folders, setup state, change
 * notifications and the progress of checks and mails. Each case returns a string literal, with
 * adjacent literals joined at compile time, so the view never dangles. A value outside the cases
 * yields an empty view.
 */
#include "texts/service_words.h"

std::string_view Words(ServiceWords id) {
    switch (id) {
        case ServiceWords::ReadOnlyElsewhere:
            // %1 is an existing message that this text extends with a hint about ReadWritePaths=,
            // the systemd setting that lets a service write to further paths.
            return "%1 (der Dienst darf nur in seinen eigenen Ordnern schreiben; weitere mit "
                   "ReadWritePaths= in einem Drop-in freigeben)";
        case ServiceWords::ReadOnlyFolder:
            // %2 and %4 each appear twice, and every occurrence gets the same argument: the folder
            // both in the message and in the ReadWritePaths= line, and the unit name in both
            // systemctl commands.
            return "%1 (der Ordner %2 aus \"%3\" ist für den Dienst schreibgeschützt. Abhilfe: "
                   "\"systemctl edit %4\", dort \"[Service]\" und \"ReadWritePaths=%2\" eintragen, "
                   "dann \"systemctl restart %4\")";
        case ServiceWords::Description:
            // %1 is put in front of the fixed description and separated from it by " | ".
            return "%1 | Dieser Dienst überwacht den Quarantäne-Ornder des Virenscanners und "
                   "benachrichtigt Sie bei Veränderungen per Mail";
        case ServiceWords::UnitPathLineBreak:
            // A systemd unit file is line based, so a path containing a line break cannot be
            // written into it; %1 shows that path.
            return "Zeilenumbruch im Pfad kann nicht in die Unit-Datei: %1";
        case ServiceWords::WatchedFolderUnreadable:
            return "Überwachter Ordner nicht lesbar: %1 (%2)";
        case ServiceWords::WatchedFolderReadable:
            return "Überwachter Ordner wieder lesbar: %1";
        case ServiceWords::SubfolderUnreadable:
            return "Unterordner nicht lesbar, seine Dateien werden nicht überwacht: %1 (%2)";
        case ServiceWords::SubfolderReadable:
            return "Unterordner wieder lesbar: %1";
        case ServiceWords::SubfolderVanished:
            return "Unlesbarer Unterordner nicht mehr vorhanden: %1";
        case ServiceWords::FolderSettingEmpty:
            return "Das Feld \"Pfad\" (der überwachte Ordner) ist leer.";
        case ServiceWords::NotSetUpReport:
            return "Quarvis ist nicht vollständig eingerichtet und meldet keine Änderungen: %1";
        case ServiceWords::NotSetUpProblem:
            // Same meaning as NotSetUpReport, but as a lowercase fragment for use as a problem
            // inside a longer line.
            return "nicht vollständig eingerichtet: %1";
        case ServiceWords::SetUpReport:
            return "Quarvis ist jetzt vollständig eingerichtet: Änderungen werden per Mail "
                   "gemeldet.";
        case ServiceWords::FoldersUnreadableProblem:
            return "der überwachte Ordner oder ein Unterordner war nicht lesbar";
        case ServiceWords::NotificationsSingleCheck:
            // The Notifications texts are short values, not sentences, each giving why change
            // notifications are on or off; --once, QNotify=N and QCheck are quoted as the user
            // writes them.
            return "keine (--once)";
        case ServiceWords::NotificationsUnwanted:
            return "aus (QNotify=N), nur die Prüfung alle QCheck Sekunden";
        case ServiceWords::NotificationsNoFolder:
            return "aus (kein Ordner)";
        case ServiceWords::NotificationsOff:
            return "aus: %1";
        case ServiceWords::NotificationsOn:
            return "an";
        case ServiceWords::WatchSwitchedOff:
            return "Keine Änderungsmeldungen des Systems für %1: %2. Der Dienst prüft weiter alle "
                   "QCheck Sekunden.";
        case ServiceWords::SettingsReread:
            return "Einstellungen neu gelesen: QCheck=%1, Debug=%2";
        case ServiceWords::ChangeNotified:
            return "Änderung gemeldet: Prüfung vorgezogen";
        case ServiceWords::CheckAborted:
            return "Prüfung abgebrochen: %1";
        case ServiceWords::CheckStopped:
            return "Prüfung abgebrochen: der Dienst wird beendet";
        case ServiceWords::MailStopped:
            return "Mail abgebrochen: der Dienst wird beendet";
        case ServiceWords::MailGapHolds:
            // %1 is a number of seconds, as the s after it shows; StopWaitsForReply below uses the
            // same unit.
            return "MailGap: die Änderung wird in %1 s gemeldet";
        case ServiceWords::StopWaitsForReply:
            return "Stopp: warte bis zu %1 s auf die Antwort des SMTP-Servers zur gesendeten Mail";
        case ServiceWords::SnapshotTooManyFiles:
            return "Zu viele Dateien im Schnappschuss";
    }
    return {};
}
