/*
 * Maps each StatusWords id to one line, or one bare value, of the service's German status report.
 * The report covers run state, last check, last mails, a held change, last error, snapshot size,
 * notifications and settings. Labels are padded with spaces so that every value starts in the same
 * column. The texts are literals, and an unlisted value yields an empty view.
 */
#include "texts/status_words.h"

std::string_view Words(StatusWords id) {
    switch (id) {
        case StatusWords::Service:
            // Label and padding span 24 characters: "Dienst:" is 7 characters followed by 17
            // spaces. A new label must keep that width so that its %1 lines up with the others.
            return "Dienst:                 %1";
        case StatusWords::RunNotRunning:
            // RunNotRunning, Running and RunPaused carry no label; they are bare values for a
            // labelled line.
            return "läuft nicht";
        case StatusWords::Running:
            return "läuft";
        case StatusWords::RunPaused:
            return "läuft, ist aber angehalten (keine Prüfungen)";
        case StatusWords::NoStatusFile:
            return "Letzte Prüfung:         noch keine (keine Statusdatei %1)";
        case StatusWords::LastCheckNever:
            return "Letzte Prüfung:         noch keine";
        case StatusWords::LastCheckGood:
            return "Letzte Prüfung:         %1, in Ordnung";
        case StatusWords::LastCheckGoodProblem:
            // The Problem variants add ": %2" for the problem text after the time in %1.
            return "Letzte Prüfung:         %1, in Ordnung: %2";
        case StatusWords::LastCheckFailed:
            return "Letzte Prüfung:         %1, fehlgeschlagen";
        case StatusWords::LastCheckFailedProblem:
            return "Letzte Prüfung:         %1, fehlgeschlagen: %2";
        case StatusWords::LastMailNever:
            return "Letzte Mail:            noch keine";
        case StatusWords::LastMail:
            return "Letzte Mail:            %1";
        case StatusWords::LastMailKind:
            return "Letzte Mail:            %1 (%2)";
        case StatusWords::RefusedRecipient:
            // Only spaces, 24 of them, so a further refused recipient sits in the value column
            // under the line before it.
            return "                        %1";
        case StatusWords::LastChangeMailNever:
            return "Letzte Änderungsmail:   noch keine";
        case StatusWords::LastChangeMail:
            return "Letzte Änderungsmail:   %1";
        case StatusWords::ChangeHeld:
            return "Wartende Änderung:      wird wegen MailGap um %1 gemeldet";
        case StatusWords::LastErrorNone:
            return "Letzter Fehler:         keiner";
        case StatusWords::LastError:
            return "Letzter Fehler:         %1: %2";
        case StatusWords::SnapshotFilesUnknown:
            return "Dateien im Stand:       unbekannt";
        case StatusWords::SnapshotFiles:
            return "Dateien im Stand:       %1";
        case StatusWords::NotificationsUnknown:
            return "Änderungsmeldungen:     unbekannt";
        case StatusWords::Notifications:
            return "Änderungsmeldungen:     %1";
        case StatusWords::CheckInterval:
            return "QCheck:                 %1 s";
        case StatusWords::Heartbeat:
            return "Heartbeat:              %1";
        case StatusWords::MailGap:
            return "MailGap:                %1";
        case StatusWords::PingUrl:
            return "PingUrl:                %1";
        case StatusWords::PingFailUrl:
            return "PingFailUrl:            %1";
        case StatusWords::SettingOff:
            // A bare value, not a labelled line, for a setting that is switched off.
            return "aus";
        case StatusWords::SettingProblem:
            return "Einstellungsfehler:     %1";
        case StatusWords::TimeInSeconds:
            // %1 is a count of seconds since the Unix epoch in UTC.
            return "%1 s seit 1970 (UTC)";
    }
    return {};
}
