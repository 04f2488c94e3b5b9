/*
 * Maps each NetText id to the German template reported when waiting, connecting, sending,
 * receiving or setting up TLS fails. Every case returns a string literal, so the std::string_view
 * has static storage behind it and stays valid for the whole run. Numbered markers such as %1 and
 * %2 stay in the text for the caller to fill. In most of these texts %1 names the peer or host and
 * %2 gives the reason. The ReasonX texts at the end carry no markers and read as complete cause
 * clauses, the shape the %2 slots of the TLS texts take.
 */
#include "platform/report_texts.h"

namespace platform {

std::string_view Words(NetText id) {
    switch (id) {
        case NetText::WaitFailed:
            return "Fehler beim Warten auf die Verbindung: %1";
        // No marker here: the cause is fixed, the service shutting down, so nothing has to be
        // passed in.
        case NetText::WaitAborted:
            return "Warten auf die Verbindung abgebrochen: der Dienst wird beendet.";
        // Lowercase because it reads as a fragment for a reason slot, such as the %1 of
        // WaitFailed, rather than as a sentence of its own.
        case NetText::UnknownError:
            return "unbekannter Fehler";
        case NetText::WinsockUnavailable:
            return "Windows Sockets konnten nicht gestartet werden.";
        case NetText::ConnectionClosed:
            return "Die Verbindung zu %1 ist geschlossen.";
        case NetText::SendFailed:
            return "Senden an %1 fehlgeschlagen: %2";
        case NetText::SendTimeout:
            return "Zeitüberschreitung beim Senden an %1";
        case NetText::PeerClosed:
            return "Der Server %1 hat die Verbindung geschlossen.";
        case NetText::ReceiveFailed:
            return "Empfangen von %1 fehlgeschlagen: %2";
        case NetText::ReceiveTimeout:
            return "Zeitüberschreitung beim Warten auf Daten von %1";
        case NetText::ResolveFailed:
            return "Der Hostname %1 konnte nicht aufgelöst werden: %2";
        case NetText::ConnectTimeout:
            return "Zeitüberschreitung beim Verbinden mit %1";
        case NetText::ConnectFailed:
            return "Verbindung mit %1 fehlgeschlagen: %2";
        case NetText::TlsAlreadyStarted:
            return "Die Verbindung zu %1 ist bereits verschlüsselt.";
        case NetText::TlsSetupFailed:
            return "TLS konnte nicht eingerichtet werden: %1";
        case NetText::TlsInvalidServerName:
            return "Ungültiger Servername für TLS: %1";
        case NetText::TlsBufferFailed:
            return "TLS-Puffer für %1 konnte nicht beschrieben werden.";
        case NetText::TlsHandshakeTimeout:
            return "Zeitüberschreitung beim TLS-Handshake mit %1";
        case NetText::TlsHandshakeFailed:
            return "TLS-Handshake mit %1 fehlgeschlagen: %2";
        // %1 is the server and %2 the cause; the Reason texts below fit that second slot.
        case NetText::TlsCertificateMissing:
            return "Der Server %1 hat kein TLS-Zertifikat gesendet: %2";
        case NetText::TlsCertificateRejected:
            return "Das TLS-Zertifikat von %1 wurde nicht akzeptiert: %2";
        case NetText::TlsSendFailed:
            return "Senden über TLS an %1 fehlgeschlagen: %2";
        case NetText::TlsReceiveFailed:
            return "Empfangen über TLS von %1 fehlgeschlagen: %2";
        // The texts from here on carry no markers and are complete as returned; the adjacent
        // literals are joined by the compiler into one string.
        case NetText::ReasonUntrustedRoot:
            return "Die Zertifikatskette endet nicht bei einer vertrauenswürdigen "
                   "Stammzertifizierungsstelle";
        case NetText::ReasonNameMismatch:
            return "Der Name im Zertifikat passt nicht zum Servernamen";
        case NetText::ReasonExpired:
            return "Das Zertifikat ist abgelaufen oder noch nicht gültig";
        case NetText::ReasonWrongUsage:
            return "Das Zertifikat ist nicht für die Serverauthentifizierung ausgestellt";
        case NetText::ReasonNoChain:
            return "Die Zertifikatskette konnte nicht gebildet werden";
        case NetText::ReasonRevoked:
            return "Das Zertifikat wurde widerrufen";
        case NetText::ReasonNoCommonProtocol:
            return "Client und Server haben kein gemeinsames TLS-Verfahren";
        case NetText::ReasonIllegalMessage:
            return "Der Server hat eine ungültige TLS-Nachricht gesendet";
    }
    // Reached only for a value outside the listed cases, such as an integer cast to NetText;
    // returning an empty view avoids falling off the end of a non-void function.
    return {};
}

}  // namespace platform
