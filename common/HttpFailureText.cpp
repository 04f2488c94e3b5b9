/*
 * Turns a failed HTTP request into one sentence, chosen by the step at which it failed. Steps from
 * name resolution on also name the host taken from the error. Timeout and oversize replies quote
 * the limit from the options instead of a system reason.
 */
#include "HttpFailureText.h"

#include "texts/http_words.h"

std::string HttpFailureText(const platform::HttpError& error, const std::string& peer,
                            const platform::HttpOptions& options) {
    const std::string& host = error.Host();
    // The system text gets its own clause only when there is one; otherwise the reason is empty.
    const std::string reason =
        error.SystemText().empty() ? "" : Say(HttpWords::SystemReason, error.SystemText());
    switch (error.Step()) {
        case platform::HttpStep::Url:
            return Say(HttpWords::NotHttpUrl, peer);
        case platform::HttpStep::Setup:
            return Say(HttpWords::SetupFailed, peer, reason);
        case platform::HttpStep::Proxy:
            return Say(HttpWords::ProxyUnreachable, peer, reason);
        case platform::HttpStep::Resolve:
            return Say(HttpWords::NameUnresolved, peer, host, reason);
        case platform::HttpStep::Connect:
            return Say(HttpWords::NoConnection, peer, host, reason);
        case platform::HttpStep::Tls:
            return Say(HttpWords::TlsFailed, peer, host, reason);
        case platform::HttpStep::Certificate:
            return Say(HttpWords::CertificateRejected, peer, host, reason);
        case platform::HttpStep::Send:
            return Say(HttpWords::SendFailed, peer, host, reason);
        case platform::HttpStep::Receive:
            return Say(HttpWords::ReceiveFailed, peer, host, reason);
        case platform::HttpStep::Timeout:
            // The limits are shown by integer division, so 2500 ms reads as 2 seconds and 1536
            // bytes as 1 KiB.
            return Say(HttpWords::Timeout, peer,
                       std::to_string(options.timeoutMilliseconds / 1000));
        case platform::HttpStep::ReplyTooLarge:
            return Say(HttpWords::ReplyTooLarge, peer,
                       std::to_string(options.maximumReplyBytes / 1024));
    }
    // Reached only for a step not handled above; it falls back to the error's own message.
    return Say(HttpWords::OtherFailure, peer, error.what());
}
