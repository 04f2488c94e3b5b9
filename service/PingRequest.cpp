#include "PingRequest.h"

#include <stdexcept>

#include "platform/printable.h"

namespace {

struct StepText {
    platform::HttpStep step;
    const char* text;
};
constexpr StepText StepTexts[] = {
    {platform::HttpStep::Url, "die Adresse ist keine http(s)-Adresse mit Rechner"},
    {platform::HttpStep::Setup, "der HTTP-Client lie\xC3\x9F sich nicht einrichten"},
    {platform::HttpStep::Proxy, "der Proxy war nicht zu finden oder zu erreichen"},
    {platform::HttpStep::Resolve, "der Rechnername lie\xC3\x9F sich nicht aufl\xC3\xB6sen"},
    {platform::HttpStep::Connect, "keine Verbindung"},
    {platform::HttpStep::Tls, "die TLS-Verbindung kam nicht zustande"},
    {platform::HttpStep::Certificate, "das Zertifikat des Servers wurde nicht akzeptiert"},
    {platform::HttpStep::Send, "die Anfrage lie\xC3\x9F sich nicht senden"},
    {platform::HttpStep::Receive, "die Antwort lie\xC3\x9F sich nicht lesen"},
    {platform::HttpStep::Timeout, "keine Antwort in der vorgesehenen Zeit"},
    {platform::HttpStep::ReplyTooLarge, "die Antwort war zu lang"},
};

}  // namespace

std::string HttpFailureText(const platform::HttpError& error) {
    std::string text = "Fehler";
    for (const StepText& entry : StepTexts) {
        if (entry.step == error.Step())
            text = entry.text;
    }
    if (!error.SystemText().empty())
        text += " (" + platform::PrintableText(error.SystemText()) + ")";
    return text;
}

int HttpPing(const std::string& url, int timeoutMilliseconds,
             const std::function<bool()>& abortRequested) {
    platform::HttpOptions options;
    options.timeoutMilliseconds = timeoutMilliseconds;
    // A push monitor answers "OK"; nothing of the body is used.
    options.maximumReplyBytes = 4096;
    options.abortRequested = abortRequested;
    try {
        return platform::HttpGet(url, options).status;
    } catch (const platform::HttpError& error) {
        if (error.Step() == platform::HttpStep::ReplyTooLarge)
            return 200;  // the server answered; what it said does not matter
        throw std::runtime_error(HttpFailureText(error));
    }
}
