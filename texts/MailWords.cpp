/*
 * Maps each MailWords id to a German text for sending mail over SMTP. The texts cover progress
 * lines for resolving and connecting, failures of the connection and the dialogue, and checks of
 * sender, recipient and subject. They also cover cut markers, change list lines and the parts of a
 * test mail. An id outside the enum yields an empty view.
 */
#include "texts/mail_words.h"

std::string_view Words(MailWords id) {
    switch (id) {
        case MailWords::Resolving:
            return "Löse Hostnamen %1 auf.";
        case MailWords::Connecting:
            return "Verbinde mit %1.";
        case MailWords::Connected:
            return "Verbunden.";
        case MailWords::Disconnecting:
            return "Trenne Verbindung.";
        case MailWords::Disconnected:
            return "Verbindung getrennt.";
        case MailWords::AlreadyConnected:
            return "Die Verbindung zum SMTP-Server ist bereits geöffnet.";
        case MailWords::NoServer:
            return "Es ist kein SMTP-Server angegeben.";
        case MailWords::InvalidPort:
            return "Ungültiger SMTP-Port: %1";
        case MailWords::InvalidTlsMode:
            return "Ungültiger TLS-Modus: %1";
        case MailWords::NotConnected:
            return "Es besteht keine Verbindung zum SMTP-Server.";
        case MailWords::NoStartTls:
            return "Der SMTP-Server bietet kein STARTTLS an; die Verbindung wurde geschlossen.";
        case MailWords::ReplyTooLong:
            return "Die Antwort des SMTP-Servers ist zu lang.";
        case MailWords::InvalidReply:
            return "Ungültige Antwort des SMTP-Servers: %1";
        case MailWords::ReplyTimeout:
            // ReplyTimeout counts in milliseconds, while DialogueTimeout counts in seconds with %1
            // the server and %2 the limit.
            return "Zeitüberschreitung: die Antwort des SMTP-Servers kam nicht innerhalb von %1 ms "
                   "vollständig an.";
        case MailWords::DialogueTimeout:
            return "Zeitüberschreitung: der Dialog mit dem SMTP-Server %1 dauerte länger als %2 "
                   "Sekunden.";
        case MailWords::NeedsSmtpUtf8:
            return "Die Adresse im Feld \"%1\" enthält Zeichen außerhalb von ASCII; der "
                   "SMTP-Server bietet dafür kein SMTPUTF8 an.";
        case MailWords::QuitFailed:
            return "Die Mail wurde angenommen, aber das Abmelden (QUIT) vom SMTP-Server schlug "
                   "fehl: %1";
        case MailWords::RecipientRefused:
            return "Der SMTP-Server hat den Empfänger %1 abgelehnt: %2";
        case MailWords::ReplyCode:
            // ReplyCode is a bare parenthetical, "(Code: %1)", that reads as an addition after
            // another text.
            return "(Code: %1)";
        case MailWords::InvalidSystemTime:
            return "Die Uhrzeit des Systems ist ungültig.";
        case MailWords::SenderField:
            // The three field names, sender, recipient and subject, suit the quoted "%1" in
            // NeedsSmtpUtf8, LineBreakInField, InvalidAddress and NoAddress.
            return "Sender";
        case MailWords::RecipientField:
            return "Empfänger";
        case MailWords::SubjectField:
            return "Betreff";
        case MailWords::LineBreakInField:
            return "Das Feld \"%1\" darf keinen Zeilenumbruch enthalten.";
        case MailWords::InvalidAddress:
            return "Das Feld \"%1\" enthält keine gültige Mailadresse: \"%2\"";
        case MailWords::NoAddress:
            return "Das Feld \"%1\" enthält keine Mailadresse.";
        case MailWords::TemplateInvalid:
            return "Format '%1' ungültig oder nicht kompatibel mit Argument";
        case MailWords::TemplateArgumentMissing:
            return "Kein Argument für Format '%1'";
        case MailWords::BodyCut:
            // Starts with CRLF so the marker lands on its own line after a cut body. The 1 MiB in
            // the text is fixed wording, not read from any limit.
            return "\r\n[... gekürzt: die Nachricht ist auf 1 MiB begrenzt]";
        case MailWords::ServerTextCut:
            // Begins with a space so it can be appended straight to cut server text.
            return " [...gekürzt]";
        case MailWords::ChangeAdded:
            // The change lines put a sign and a space before the name in %1; ChangesNotListed
            // gives the count of lines left out.
            return "+ %1";
        case MailWords::ChangeRemoved:
            return "\xE2\x88\x92 %1";
        case MailWords::ChangesNotListed:
            return "... und %1 weitere";
        case MailWords::TestMailFirstLine:
            return "Dies ist eine Testmail von Quarvis auf dem Computer %1, keine Meldung einer "
                   "Änderung.";
        case MailWords::TestMailSubject:
            return "[Test] %1";
        case MailWords::TestMailSampleHeading:
            return "(Beispiel einer Liste, keine echte Änderung)";
        case MailWords::TestMailSampleAdded:
            // The slots are joined with no separators, so the values passed must carry their own.
            // The file names are fixed sample text, not real changes.
            return "%1Beispiel%2neue-datei.exe";
        case MailWords::TestMailSampleRemoved:
            return "%1entfernte-datei.dll";
    }
    return {};
}
