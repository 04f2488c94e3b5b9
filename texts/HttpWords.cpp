/*
 * Maps each HttpWords id to a German template for a failed HTTP request. In most texts %1 is the
 * address, and the later slots hold a host, a limit or a reason suffix. An id outside the enum
 * yields an empty view.
 */
#include "texts/http_words.h"

std::string_view Words(HttpWords id) {
    switch (id) {
        case HttpWords::NotHttpUrl:
            return "%1: die Adresse ist keine http- oder https-URL mit einem Hostnamen.";
        case HttpWords::SetupFailed:
            // The final slot sits directly before the period with no space. Whatever fills it must
            // bring its own spacing, as SystemReason's leading space and parentheses do, and an
            // empty string leaves the sentence whole.
            return "%1: die HTTP-Anfrage ließ sich nicht vorbereiten%2.";
        case HttpWords::ProxyUnreachable:
            return "%1 ist nicht erreichbar: der Proxy-Server ist nicht zu finden oder nicht "
                   "erreichbar%2.";
        case HttpWords::NameUnresolved:
            return "%1 ist nicht erreichbar: der Name %2 lässt sich nicht auflösen%3.";
        case HttpWords::NoConnection:
            return "%1 ist nicht erreichbar: keine Verbindung zu %2%3.";
        case HttpWords::TlsFailed:
            return "%1: die TLS-Verbindung zu %2 kam nicht zustande, etwa weil sein Zertifikat "
                   "nicht geprüft werden konnte%3.";
        case HttpWords::CertificateRejected:
            return "%1: das Zertifikat von %2 ist nicht vertrauenswürdig oder nicht für diesen "
                   "Namen ausgestellt%3.";
        case HttpWords::SendFailed:
            return "%1: die Anfrage an %2 ließ sich nicht senden%3.";
        case HttpWords::ReceiveFailed:
            return "%1: die Antwort von %2 kam nicht vollständig an%3.";
        case HttpWords::Timeout:
            // Timeout counts in seconds and ReplyTooLarge in kilobytes, so the numbers passed must
            // use those units.
            return "%1 hat nicht innerhalb von %2 Sekunden geantwortet.";
        case HttpWords::ReplyTooLarge:
            return "%1: die Antwort ist länger als %2 KB; das ist keine Antwort, die hierher "
                   "gehört.";
        case HttpWords::OtherFailure:
            return "%1: %2";
        case HttpWords::SystemReason:
            return " (%1)";
    }
    return {};
}
