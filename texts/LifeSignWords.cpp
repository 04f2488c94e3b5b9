/*
 * Maps each LifeSignWords id to a German text for the periodic life-sign mail and the optional
 * HTTP ping. The texts cover settings errors that switch one feature off, reasons why a ping
 * address is refused or a ping failed, and the subject and body of the life-sign mail. An id
 * outside the enum yields an empty view.
 */
#include "texts/life_sign_words.h"

std::string_view Words(LifeSignWords id) {
    switch (id) {
        case LifeSignWords::HeartbeatNoSpan:
            // %1 is the setting's name and %2 its value. The listed units, the examples and the
            // note that 0 disables the feature are shown to the user as the accepted syntax.
            return "%1=%2 ist keine Zeitspanne (Ziffern und eine Einheit s, min, h, d oder w, etwa "
                   "7d oder 10 min; 0 schaltet aus). Die Lebenszeichen-Mail ist ausgeschaltet, "
                   "die Änderungsmails gehen weiter.";
        case LifeSignWords::MailGapNoSpan:
            return "%1=%2 ist keine Zeitspanne (Ziffern und eine Einheit s, min, h, d oder w, etwa "
                   "7d oder 10 min; 0 schaltet aus). Der Mindestabstand ist ausgeschaltet, die "
                   "Änderungsmails gehen weiter.";
        case LifeSignWords::PingUrlRefused:
            // The %2 slot takes a reason; the four Url texts below read as such reasons, each a
            // lower-case clause without a period.
            return "%1 ist keine gültige http://- oder https://-Adresse (%2). Dieser Ping ist "
                   "ausgeschaltet.";
        case LifeSignWords::UrlHasBlanks:
            return "die Adresse enthält Leer- oder Steuerzeichen";
        case LifeSignWords::UrlNotHttp:
            return "die Adresse beginnt nicht mit http:// oder https://";
        case LifeSignWords::UrlHasLogin:
            return "Name und Kennwort gehören nicht in die Adresse";
        case LifeSignWords::UrlNoHost:
            return "die Adresse nennt keinen gültigen Rechner oder Port";
        // PingFailed wraps a reason in %2. The Ping texts below, from PingStatus to
        // PingReplyTooLarge, are lower-case clauses without a period, the shape that slot takes.
        // PingSystemText puts a second value in parentheses after its first.
        case LifeSignWords::PingFailed:
            return "Ping an %1 fehlgeschlagen: %2";
        case LifeSignWords::PingStatus:
            return "der Server antwortete mit HTTP-Status %1";
        case LifeSignWords::PingUnknownStep:
            return "Fehler";
        case LifeSignWords::PingUrl:
            return "die Adresse ist keine http(s)-Adresse mit Rechner";
        case LifeSignWords::PingSetup:
            return "der HTTP-Client ließ sich nicht einrichten";
        case LifeSignWords::PingProxy:
            return "der Proxy war nicht zu finden oder zu erreichen";
        case LifeSignWords::PingResolve:
            return "der Rechnername ließ sich nicht auflösen";
        case LifeSignWords::PingConnect:
            return "keine Verbindung";
        case LifeSignWords::PingTls:
            return "die TLS-Verbindung kam nicht zustande";
        case LifeSignWords::PingCertificate:
            return "das Zertifikat des Servers wurde nicht akzeptiert";
        case LifeSignWords::PingSend:
            return "die Anfrage ließ sich nicht senden";
        case LifeSignWords::PingReceive:
            return "die Antwort ließ sich nicht lesen";
        case LifeSignWords::PingTimeout:
            return "keine Antwort in der vorgesehenen Zeit";
        case LifeSignWords::PingReplyTooLarge:
            return "die Antwort war zu lang";
        case LifeSignWords::PingSystemText:
            return "%1 (%2)";
        case LifeSignWords::HeartbeatSubject:
            return "Quarvis überwacht weiter: %1";
        case LifeSignWords::HeartbeatBody:
            // Lines end in CRLF, as mail text sent over SMTP requires. %1 is the computer, %2 the
            // folder, %3 the file count, %4 the last change mail and %5 the quiet span after which
            // this mail is sent.
            return "Quarvis auf %1 überwacht weiterhin den Quarantäne-Ordner %2.\r\n"
                   "\r\n"
                   "Dateien im Ordner: %3\r\n"
                   "Letzte Änderungsmail: %4\r\n"
                   "\r\n"
                   "Diese Mail kommt, wenn %5 lang keine Mail von Quarvis kam (Heartbeat in "
                   "ServiceQuarvis.ini). Bleibt sie aus, ist der Dienst oder sein Mailweg "
                   "gestört.\r\n";
        case LifeSignWords::HeartbeatNoChangeMail:
            return "noch keine";
        case LifeSignWords::HeartbeatDue:
            return "Heartbeat: seit %1 keine Mail gesendet";
        // ChangeMailKind and HeartbeatMailKind are short nouns naming the two kinds of mail,
        // "change" and "life sign".
        case LifeSignWords::ChangeMailKind:
            return "Änderung";
        case LifeSignWords::HeartbeatMailKind:
            return "Lebenszeichen";
    }
    return {};
}
