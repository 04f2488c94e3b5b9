/*
 * Turns the program's HTTP client into the pinger's request: a GET that yields only the status
 * code, with each client failure turned into one sentence built from the failing step and, when
 * there is one, the system's own text.
 */
#include "PingRequest.h"

#include <stdexcept>

#include "platform/printable.h"
#include "texts/life_sign_words.h"

namespace {

struct StepText {
    platform::HttpStep step;
    LifeSignWords text;
};
constexpr StepText StepTexts[] = {
    {platform::HttpStep::Url, LifeSignWords::PingUrl},
    {platform::HttpStep::Setup, LifeSignWords::PingSetup},
    {platform::HttpStep::Proxy, LifeSignWords::PingProxy},
    {platform::HttpStep::Resolve, LifeSignWords::PingResolve},
    {platform::HttpStep::Connect, LifeSignWords::PingConnect},
    {platform::HttpStep::Tls, LifeSignWords::PingTls},
    {platform::HttpStep::Certificate, LifeSignWords::PingCertificate},
    {platform::HttpStep::Send, LifeSignWords::PingSend},
    {platform::HttpStep::Receive, LifeSignWords::PingReceive},
    {platform::HttpStep::Timeout, LifeSignWords::PingTimeout},
    {platform::HttpStep::ReplyTooLarge, LifeSignWords::PingReplyTooLarge},
};

}  // namespace

std::string PingFailureText(const platform::HttpError& error) {
    // Falls back to PingUnknownStep when no table entry matches the error's step.
    LifeSignWords step = LifeSignWords::PingUnknownStep;
    for (const StepText& entry : StepTexts) {
        if (entry.step == error.Step())
            step = entry.text;
    }
    // Without a system text the step's words are the whole message; otherwise the system text is
    // made printable first.
    if (error.SystemText().empty())
        return Say(step);
    return Say(LifeSignWords::PingSystemText, Say(step),
               platform::PrintableText(error.SystemText()));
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
        // A reply over the 4096-byte cap still came from the server, so it counts as status 200.
        // Any other HttpError becomes a runtime_error carrying the worded failure.
        if (error.Step() == platform::HttpStep::ReplyTooLarge)
            return 200;  // the server answered; what it said does not matter
        throw std::runtime_error(PingFailureText(error));
    }
}
