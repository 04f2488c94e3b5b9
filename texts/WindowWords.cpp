/*
 * Maps each id of the settings window's text catalog to its German words, one literal per case,
 * with no state between calls. Say (say.h) fills the %1, %2 gaps of the sentences that have them,
 * and callers use Words directly where a text's % signs are not gaps. Each result views a string
 * literal, so it stays valid for the program's whole run.
 */
#include "texts/window_words.h"

// A switch without a default lets the compiler warn when an enumerator has no case, so a new
// WindowWords id needs a line here.
std::string_view Words(WindowWords id) {
    switch (id) {
        case WindowWords::ErrorCaption:
            return "Fehler";
        case WindowWords::ConfirmCaption:
            return "Bestätigen";
        case WindowWords::InformationCaption:
            return "Informationen";

        // These eight cases follow the enum's order for the service states 0 to 7, so a state
        // number only maps to its words if the enumerators keep that order.
        case WindowWords::StateUnknown:
            return "N.N.";
        case WindowWords::StateStopped:
            return "Dienst gestoppt";
        case WindowWords::StateStartPending:
            return "Dienst Start wartend";
        case WindowWords::StateStopPending:
            return "Dienst Stop wartend";
        case WindowWords::StateRunning:
            return "Dienst gestartet";
        case WindowWords::StateContinuePending:
            return "Dienst weiterführung wartend";
        case WindowWords::StatePausePending:
            return "Dienst Pause wartend";
        case WindowWords::StatePaused:
            return "Dienst angehalten";

        case WindowWords::TlsNone:
            return "ohne TLS";
        case WindowWords::TlsFromTheStart:
            return "SSL/TLS (ab Verbindungsbeginn)";
        case WindowWords::TlsStartTlsRequired:
            return "STARTTLS (erforderlich)";
        case WindowWords::TlsStartTlsIfOffered:
            return "STARTTLS (wenn angeboten, sonst unverschlüsselt)";
        // The short forms repeat the three encrypted entries above in the same order; TlsNone has
        // no short form here.
        case WindowWords::TlsFromTheStartShort:
            return "SSL/TLS";
        case WindowWords::TlsStartTlsRequiredShort:
            return "STARTTLS";
        case WindowWords::TlsStartTlsIfOfferedShort:
            return "(STARTTLS)";

        case WindowWords::ActionStart:
            return "Dienst starten";
        case WindowWords::ActionStop:
            return "Dienst stoppen";
        case WindowWords::ActionRestart:
            return "Dienst neu starten";

        case WindowWords::FieldFrom:
            return "Sender";
        case WindowWords::FieldTo:
            return "Empfänger";
        case WindowWords::FieldServer:
            return "SMTP Server";
        case WindowWords::FieldPort:
            return "Port";
        case WindowWords::FieldTls:
            return "TLS";
        case WindowWords::FieldUsername:
            return "Benutzername";
        case WindowWords::FieldPassword:
            return "Passwort";
        case WindowWords::FieldSubject:
            return "Betreff";
        case WindowWords::FieldMessage:
            return "Nachricht";
        case WindowWords::FieldPath:
            return "Pfad";
        case WindowWords::FieldStatus:
            return "Status";
        // Filled by Say with a field's name, so FieldFrom becomes "Sender:" as a label.
        case WindowWords::FieldLabel:
            return "%1:";

        case WindowWords::DebugBox:
            return "Debug Modus";
        // The spaces around the caption are part of the text and keep the words apart from the
        // group frame's line; trimming them changes how the caption looks.
        case WindowWords::SettingsGroup:
            return " Einstellungen ";
        case WindowWords::PasswordScrambledBox:
            return "Passwort verschlüsselt speichern";
        // The & before a letter marks that letter as the control's keyboard access key in Windows
        // captions, and it is not shown. The same holds for the buttons below.
        case WindowWords::TestMailButton:
            return "eMail Einstellungen &testen";
        case WindowWords::MailTemplateGroup:
            return " eMail Vorgaben ";
        case WindowWords::InfoLabel:
            return "Info...";
        // The % codes belong to the mail template, so passing this text through Say would treat
        // them as gaps. Its lines end in CR LF.
        case WindowWords::TemplatePlaceholders:
            return "%s ist ein Platzhalter für den Pfad\r\n"
                   "%c steht für die Liste der geänderten Dateien\r\n"
                   "%h steht für den Namen dieses Computers (auch im Betreff)\r\n"
                   "%n steht für einen Zeilenumbruch\r\n"
                   "%% steht für ein Prozentzeichen";
        case WindowWords::WatchGroup:
            return " Überwachung ";
        case WindowWords::FolderButton:
            return "...";
        case WindowWords::IntervalBefore:
            return "Verzeichnis alle ";
        case WindowWords::IntervalAfter:
            return "Sekunden überprüfen.";
        case WindowWords::SaveButton:
            return "&Speichern";
        case WindowWords::CancelButton:
            return "&Abbrechen";
        case WindowWords::StatusNotYetRead:
            return "???";
        case WindowWords::ExecuteButton:
            return "Aus&führen";
        case WindowWords::YesButton:
            return "&Ja";
        case WindowWords::NoButton:
            return "&Nein";
        case WindowWords::FolderChooserTitle:
            return "Bitte ein Verzeichnis auswählen";

        // %1 and %2 are filled by Say; the two \n give a blank line before them.
        case WindowWords::InstallationBroken:
            return "QuarvisService wurde nicht richtig installiert. Bitte installieren Sie das "
                   "Programm neu oder wenden Sie sich an:\n\n%1 | %2";
        case WindowWords::CutValuesShownWhole:
            return "Das Feld zeigt den ganzen Wert. Gespeichert wird er erst, wenn er höchstens "
                   "%1 Zeichen lang ist.";
        case WindowWords::FieldTooLong:
            return "Das Feld \"%1\" ist %2 Zeichen lang.";
        // %1 brings its own trailing line feed on each FieldTooLong line, so the next sentence
        // starts on a new line with no \n of its own.
        case WindowWords::NotSavedTooLong:
            return "Nicht gespeichert: %1\nJedes Feld darf höchstens %2 Zeichen lang sein, mehr "
                   "gibt die Einstellungsdatei beim Lesen nicht zurück. Eine Verteilerliste statt "
                   "vieler einzelner Empfänger hält das Feld kurz.";
        // Each AddressProblem line in %1 ends in a line feed, so the \n after %1 leaves one blank
        // line before the question.
        case WindowWords::AddressProblemsQuestion:
            return "Mit diesen Angaben kann der Dienst nicht jede Änderung melden:\n\n%1\nTrotzdem "
                   "speichern?";
        case WindowWords::AddressProblem:
            return "- %1";
        case WindowWords::RestartQuestion:
            return "Einige Änderungen werden erst nach Neustart übernommen.\n\nSoll der Dienst "
                   "jetzt neu gestartet werden?";
    }
    // Reached only for a value outside the enumerators, for example one cast from an integer; it
    // yields an empty view.
    return {};
}
