/*
 * Maps each SettingsWords id to the German text for a settings value that cannot be parsed, a
 * protected password that cannot be used here, a value cut at its length limit, or an empty or
 * invalid SMTP server. The texts are literals, so the views stay valid, and unlisted values yield
 * an empty view.
 */
#include "texts/settings_words.h"

std::string_view Words(SettingsWords id) {
    switch (id) {
        case SettingsWords::NotInteger:
            return "'%1' ist kein gültiger Integerwert";
        case SettingsWords::NotBoolean:
            return "'%1' ist kein gültiger Boolescher Wert";
        case SettingsWords::PasswordProtectedElsewhere:
            return "Das gespeicherte Kennwort ist auf diesem Rechner geschützt worden und kann "
                   "hier nicht entschlüsselt werden; bitte das Kennwort neu eingeben und "
                   "speichern";
        case SettingsWords::NotPort:
            return "'%1' ist kein gültiger Port";
        case SettingsWords::NoTlsSetting:
            return "Keine TLS-Einstellung ausgewählt";
        case SettingsWords::ScrambleKeyInvalid:
            return "Ungültiger Wert für 'ScrambleKey': %1";
        case SettingsWords::ReadableByOthers:
            return "Die Einstellungsdatei %1 enthält ein Kennwort und ist für andere Benutzer "
                   "lesbar";
        case SettingsWords::CutValue:
            // %1 is the section, %2 the key, %3 the file, %4 the actual length and %5 the limit;
            // with %4 = 300 and %5 = 255 it reads "ist 300 Zeichen lang; gelesen werden höchstens
            // 255 Zeichen".
            return "Die Einstellung [%1] %2 in %3 ist %4 Zeichen lang; gelesen werden höchstens "
                   "%5 Zeichen";
        case SettingsWords::CutValueOverLimit:
            // States only a lower bound: %4 is a length the value is said to exceed, not its full
            // length.
            return "Die Einstellung [%1] %2 in %3 ist mehr als %4 Zeichen lang; gelesen werden "
                   "höchstens %5 Zeichen";
        case SettingsWords::CutValueUnused:
            // This text and the next differ only in the closing period; choose the one that
            // matches the punctuation of the text around it.
            return "%1, der abgeschnittene Wert wird nicht verwendet";
        case SettingsWords::CutValueUnusedProblem:
            return "%1, der abgeschnittene Wert wird nicht verwendet.";
        case SettingsWords::CutNoRecipientBefore:
            return "%1, kein Eintrag davor ist eine gültige Mailadresse";
        case SettingsWords::CutRecipientLost:
            return "%1. Der abgeschnittene Eintrag %2 im Feld \"Empfänger\" erhalten keine Mail "
                   "(eine Verteilerliste statt vieler Adressen hält den Wert kurz).";
        case SettingsWords::CutRecipientAndMoreLost:
            // %2 is the cut entry and %3 the number of further entries behind it that are lost
            // with it.
            return "%1. Der abgeschnittene Eintrag %2 und %3 weitere dahinter im Feld "
                   "\"Empfänger\" erhalten keine Mail (eine Verteilerliste statt vieler Adressen "
                   "hält den Wert kurz).";
        case SettingsWords::WholeRecipientLost:
            return "%1. 1 Eintrag ab %2 im Feld \"Empfänger\" erhalten keine Mail (eine "
                   "Verteilerliste statt vieler Adressen hält den Wert kurz).";
        case SettingsWords::WholeRecipientsLost:
            return "%1. %3 Einträge ab %2 im Feld \"Empfänger\" erhalten keine Mail (eine "
                   "Verteilerliste statt vieler Adressen hält den Wert kurz).";
        case SettingsWords::RecipientGetsNoMail:
            return "%1; dieser Eintrag erhält keine Mail.";
        case SettingsWords::ServerEmpty:
            return "Das Feld \"SMTP Server\" ist leer.";
        case SettingsWords::ServerInvalid:
            // Asks for only the name or address, since the port has its own field.
            return "Das Feld \"SMTP Server\" enthält keinen gültigen Servernamen: %1 (nur den "
                   "Namen oder die Adresse, den Port im Feld \"Port\").";
    }
    return {};
}
