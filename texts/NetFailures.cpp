/*
 * Turns a platform NetworkError into one German sentence. Say picks the text by the error's
 * attempt, then by its dynamic type, checked through Is, to tell timeouts, aborted waits and
 * closed peers from other failures. It fills the templates with the subject and the system text
 * from the error's facts. TLS steps take their reason from TlsReason, which prefers the words for
 * a known certificate or protocol rejection, while the handshake prefers the socket failure that
 * caused it. Errors with no attempt keep their own what() text.
 */
#include "texts/net_failures.h"

#include "texts/failure_words.h"
#include "texts/say.h"

namespace {

using platform::NetAttempt;
using platform::NetworkError;

// The enum is local to this file. The trailing comment on each id lists what its numbered slots
// take, and the templates in Words and the arguments in Say must keep that order.
enum class NetWords {
    WaitFailed,              // %1 reason
    WaitAborted,             // the service is being stopped
    UnknownError,            // the reason where the TLS library named none
    WinsockUnavailable,      // the socket library did not start
    ConnectionClosed,        // %1 peer: used after Close
    SendFailed,              // %1 peer, %2 reason
    SendTimeout,             // %1 peer
    PeerClosed,              // %1 peer
    ReceiveFailed,           // %1 peer, %2 reason
    ReceiveTimeout,          // %1 peer
    ResolveFailed,           // %1 host, %2 reason
    ConnectTimeout,          // %1 peer
    ConnectFailed,           // %1 peer, %2 reason
    TlsAlreadyStarted,       // %1 peer
    TlsSetupFailed,          // %1 reason
    TlsInvalidServerName,    // %1 server name
    TlsBufferFailed,         // %1 peer
    TlsHandshakeTimeout,     // %1 peer
    TlsHandshakeFailed,      // %1 peer, %2 reason
    TlsCertificateMissing,   // %1 peer, %2 reason
    TlsCertificateRejected,  // %1 server name, %2 reason
    TlsSendFailed,           // %1 peer, %2 reason
    TlsReceiveFailed,        // %1 peer, %2 reason
};

// An id outside the enum yields an empty view.
std::string_view Words(NetWords id) {
    switch (id) {
        case NetWords::WaitFailed:
            return "Fehler beim Warten auf die Verbindung: %1";
        case NetWords::WaitAborted:
            return "Warten auf die Verbindung abgebrochen: der Dienst wird beendet.";
        case NetWords::UnknownError:
            return "unbekannter Fehler";
        case NetWords::WinsockUnavailable:
            return "Windows Sockets konnten nicht gestartet werden.";
        case NetWords::ConnectionClosed:
            return "Die Verbindung zu %1 ist geschlossen.";
        case NetWords::SendFailed:
            return "Senden an %1 fehlgeschlagen: %2";
        case NetWords::SendTimeout:
            return "Zeitüberschreitung beim Senden an %1";
        case NetWords::PeerClosed:
            return "Der Server %1 hat die Verbindung geschlossen.";
        case NetWords::ReceiveFailed:
            return "Empfangen von %1 fehlgeschlagen: %2";
        case NetWords::ReceiveTimeout:
            return "Zeitüberschreitung beim Warten auf Daten von %1";
        case NetWords::ResolveFailed:
            return "Der Hostname %1 konnte nicht aufgelöst werden: %2";
        case NetWords::ConnectTimeout:
            return "Zeitüberschreitung beim Verbinden mit %1";
        case NetWords::ConnectFailed:
            return "Verbindung mit %1 fehlgeschlagen: %2";
        case NetWords::TlsAlreadyStarted:
            return "Die Verbindung zu %1 ist bereits verschlüsselt.";
        case NetWords::TlsSetupFailed:
            return "TLS konnte nicht eingerichtet werden: %1";
        case NetWords::TlsInvalidServerName:
            return "Ungültiger Servername für TLS: %1";
        case NetWords::TlsBufferFailed:
            return "TLS-Puffer für %1 konnte nicht beschrieben werden.";
        case NetWords::TlsHandshakeTimeout:
            return "Zeitüberschreitung beim TLS-Handshake mit %1";
        case NetWords::TlsHandshakeFailed:
            return "TLS-Handshake mit %1 fehlgeschlagen: %2";
        case NetWords::TlsCertificateMissing:
            return "Der Server %1 hat kein TLS-Zertifikat gesendet: %2";
        case NetWords::TlsCertificateRejected:
            return "Das TLS-Zertifikat von %1 wurde nicht akzeptiert: %2";
        case NetWords::TlsSendFailed:
            return "Senden über TLS an %1 fehlgeschlagen: %2";
        case NetWords::TlsReceiveFailed:
            return "Empfangen über TLS von %1 fehlgeschlagen: %2";
    }
    return {};
}

// The reason of a TLS failure: the words of a reason the user can act on, else the library's
// text, with the security status Windows names it by.
std::string TlsReason(const NetworkError& error) {
    const platform::Facts& facts = error.Known();
    // The :: is needed. Inside this unnamed namespace an unqualified Words finds only
    // Words(NetWords) and stops there, and argument lookup searches platform, not the global
    // namespace where the TlsRejection overload lives. Rejection None gives an empty view, which
    // sends the search on to the system text.
    std::string reason(::Words(error.Rejection()));
    if (reason.empty())
        reason = facts.systemText;
    if (reason.empty())
        reason = Words(NetWords::UnknownError);
    // Only the first detail is shown: with rejection None, system text "S" and details {"D", "E"},
    // the result is "S (D)".
    if (!facts.details.empty())
        reason += " (" + facts.details.front() + ")";
    return reason;
}

// The handshake's reason: the failure on the socket that broke it, where one did.
std::string HandshakeReason(const NetworkError& error) {
    // A null cause means no socket failure broke the handshake, so the TLS reason stands.
    if (!error.Cause())
        return TlsReason(error);
    try {
        // Rethrowing is the only way to reach the stored exception's object. A cause not derived
        // from std::exception is not caught here and leaves this function.
        std::rethrow_exception(error.Cause());
    } catch (const std::exception& cause) {
        return SayFailure(cause);
    }
}

// True for Outcome and any class derived from it; dynamic_cast here requires NetworkError to be
// polymorphic.
template <class Outcome>
bool Is(const NetworkError& error) {
    return dynamic_cast<const Outcome*>(&error) != nullptr;
}

}  // namespace

// Texts for certificate and protocol rejections a user can act on. None returns an empty view so
// that TlsReason falls back to the system text.
std::string_view Words(platform::TlsRejection reason) {
    using platform::TlsRejection;
    switch (reason) {
        case TlsRejection::None:
            return {};
        case TlsRejection::UntrustedRoot:
            return "Die Zertifikatskette endet nicht bei einer vertrauenswürdigen "
                   "Stammzertifizierungsstelle";
        case TlsRejection::NameMismatch:
            return "Der Name im Zertifikat passt nicht zum Servernamen";
        case TlsRejection::Expired:
            return "Das Zertifikat ist abgelaufen oder noch nicht gültig";
        case TlsRejection::WrongUsage:
            return "Das Zertifikat ist nicht für die Serverauthentifizierung ausgestellt";
        case TlsRejection::NoChain:
            return "Die Zertifikatskette konnte nicht gebildet werden";
        case TlsRejection::Revoked:
            return "Das Zertifikat wurde widerrufen";
        case TlsRejection::NoCommonProtocol:
            return "Client und Server haben kein gemeinsames TLS-Verfahren";
        case TlsRejection::IllegalMessage:
            return "Der Server hat eine ungültige TLS-Nachricht gesendet";
    }
    return {};
}

std::string Say(const NetworkError& error) {
    // An error without an attempt has no step to describe, so its own message is used unchanged.
    if (!error.Attempt())
        return error.what();
    const platform::Facts& facts = error.Known();
    const std::string& subject = facts.subject;
    // Computed once for the cases that split on it. In each case the type tests come before the
    // generic failure text, so a more specific outcome wins.
    const bool timedOut = Is<platform::NetworkTimeout>(error);
    switch (*error.Attempt()) {
        case NetAttempt::StartSockets:
            return Say(NetWords::WinsockUnavailable);
        case NetAttempt::Wait:
            if (Is<platform::NetworkAborted>(error))
                return Say(NetWords::WaitAborted);
            return Say(NetWords::WaitFailed, facts.systemText);
        case NetAttempt::Resolve:
            return Say(NetWords::ResolveFailed, subject, facts.systemText);
        case NetAttempt::Connect:
            if (timedOut)
                return Say(NetWords::ConnectTimeout, subject);
            return Say(NetWords::ConnectFailed, subject, facts.systemText);
        case NetAttempt::UseConnection:
            return Say(NetWords::ConnectionClosed, subject);
        case NetAttempt::Send:
            if (timedOut)
                return Say(NetWords::SendTimeout, subject);
            return Say(NetWords::SendFailed, subject, facts.systemText);
        case NetAttempt::Receive:
            // A closed peer is tested before a timeout, so an error that is both is reported as
            // closed.
            if (Is<platform::NetworkClosed>(error))
                return Say(NetWords::PeerClosed, subject);
            if (timedOut)
                return Say(NetWords::ReceiveTimeout, subject);
            return Say(NetWords::ReceiveFailed, subject, facts.systemText);
        case NetAttempt::SetUpTls:
            // The setup text has a single slot, so only the reason is passed, not the subject.
            return Say(NetWords::TlsSetupFailed, TlsReason(error));
        case NetAttempt::StartTlsAgain:
            return Say(NetWords::TlsAlreadyStarted, subject);
        case NetAttempt::NameTlsServer:
            return Say(NetWords::TlsInvalidServerName, subject);
        case NetAttempt::BufferTls:
            return Say(NetWords::TlsBufferFailed, subject);
        case NetAttempt::TlsHandshake:
            if (timedOut)
                return Say(NetWords::TlsHandshakeTimeout, subject);
            // Unlike the other TLS steps, the handshake takes its reason from HandshakeReason,
            // which shows the socket failure behind it where there is one.
            return Say(NetWords::TlsHandshakeFailed, subject, HandshakeReason(error));
        case NetAttempt::ReceiveCertificate:
            return Say(NetWords::TlsCertificateMissing, subject, TlsReason(error));
        case NetAttempt::VerifyCertificate:
            return Say(NetWords::TlsCertificateRejected, subject, TlsReason(error));
        case NetAttempt::TlsSend:
            return Say(NetWords::TlsSendFailed, subject, TlsReason(error));
        case NetAttempt::TlsReceive:
            // As in Receive, a closed peer wins over the TLS reason.
            if (Is<platform::NetworkClosed>(error))
                return Say(NetWords::PeerClosed, subject);
            return Say(NetWords::TlsReceiveFailed, subject, TlsReason(error));
    }
    // Reached only when the attempt holds a value outside the named enumerators.
    return error.what();
}
