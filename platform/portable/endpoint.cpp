/*
 * Builds the parts of a NetworkError: an endpoint's "host:port" text, the Facts of a network
 * refusal, and a phrase for each NetAttempt that Failure is given for what().
 */
#include "endpoint.h"

#include <utility>

#include "platform/net.h"

namespace platform {
namespace {

// The attempts' names in what(), for a programmer.
std::string AttemptName(NetAttempt attempt) {
    switch (attempt) {
        case NetAttempt::StartSockets:
            return "start the socket library";
        case NetAttempt::Wait:
            return "wait for the socket";
        case NetAttempt::Resolve:
            return "resolve";
        case NetAttempt::Connect:
            return "connect to";
        case NetAttempt::UseConnection:
            return "use the closed connection to";
        case NetAttempt::Send:
            return "send to";
        case NetAttempt::Receive:
            return "receive from";
        case NetAttempt::SetUpTls:
            return "set up TLS";
        case NetAttempt::StartTlsAgain:
            return "start TLS a second time with";
        case NetAttempt::NameTlsServer:
            return "name the TLS server";
        case NetAttempt::BufferTls:
            return "buffer TLS input from";
        case NetAttempt::TlsHandshake:
            return "TLS handshake with";
        case NetAttempt::ReceiveCertificate:
            return "receive the certificate of";
        case NetAttempt::VerifyCertificate:
            return "verify the certificate of";
        case NetAttempt::TlsSend:
            return "send over TLS to";
        case NetAttempt::TlsReceive:
            return "receive over TLS from";
    }
    // Reached only for a value outside the listed enumerators, since every listed case returns.
    return "network";
}

}  // namespace

// The host is joined as it stands, so Endpoint("smtp", 25) gives "smtp:25" and an IPv6 literal
// gets no brackets.
std::string Endpoint(const std::string& host, std::uint16_t port) {
    return host + ":" + std::to_string(port);
}

// Designated initializers must follow the declaration order of Facts (subject, details, code,
// systemText), which differs from the parameter order here.
Facts NetFacts(std::string subject, long code, std::string systemText,
               std::vector<std::string> details) {
    return Facts{.subject = std::move(subject),
                 .details = std::move(details),
                 .code = code,
                 .systemText = std::move(systemText)};
}

// The attempt becomes the phrase Failure receives; the rejection and the cause are kept beside it
// in this object.
NetworkError::NetworkError(NetAttempt attempt, Facts facts, TlsRejection rejection,
                           std::exception_ptr cause)
    : Failure(AttemptName(attempt), std::move(facts)),
      attempt_(attempt),
      rejection_(rejection),
      cause_(std::move(cause)) {}

// The Worded tag passes the text on as already worded, with empty Facts and code 0.
NetworkError::NetworkError(const std::string& text)
    : Failure(Worded{}, text, Facts{.subject = {}, .details = {}, .code = 0, .systemText = {}}) {}

}  // namespace platform
