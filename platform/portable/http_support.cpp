/*
 * Builds HttpError's summary and holds the URL check and the text trimming that both HTTP clients
 * share.
 */
#include "http_support.h"

#include <utility>

namespace platform {

namespace {

// Indexed by the HttpStep value, so it needs one name per step, in the enum's order.
constexpr const char* kStepNames[] = {
    "url",         "setup", "proxy",   "resolve", "connect",         "tls",
    "certificate", "send",  "receive", "timeout", "reply too large",
};

std::string Summary(HttpStep step, const std::string& scheme, const std::string& host,
                    long systemCode, const std::string& systemText) {
    // Only the scheme and host of the URL appear; the path never enters the summary.
    return std::string("HTTP ") + kStepNames[static_cast<int>(step)] + " " + scheme + "://" + host +
           ": " + std::to_string(systemCode) + " " + systemText;
}

}  // namespace

HttpError::HttpError(HttpStep step, std::string scheme, std::string host, long systemCode,
                     std::string systemText)
    : NetworkError(Summary(step, scheme, host, systemCode, systemText)),
      step_(step),
      scheme_(std::move(scheme)),
      host_(std::move(host)),
      systemCode_(systemCode),
      systemText_(std::move(systemText)) {}

namespace portable {

base::UrlParts HttpUrlParts(const std::string& url) {
    auto parts = base::ParseHttpUrl(url);
    if (!parts) {
        // Not even the host may be shown safely: the text is no URL.
        throw HttpError(HttpStep::Url, "", "", 0, "not an http or https URL with a host");
    }
    return *parts;
}

std::string WithoutUrlPath(std::string systemText, const base::UrlParts& url) {
    // A path of "/" or nothing has nothing to hide, and cutting it would turn every "/" in the
    // text into "/...".
    if (url.pathAndQuery.size() <= 1) {
        return systemText;
    }
    for (auto at = systemText.find(url.pathAndQuery); at != std::string::npos;
         at = systemText.find(url.pathAndQuery, at + 4)) {
        systemText.replace(at, url.pathAndQuery.size(), "/...");
    }
    return systemText;
}

std::string ReplyTooLargeText(std::size_t maximumReplyBytes) {
    return "more than " + std::to_string(maximumReplyBytes) + " bytes";
}

}  // namespace portable
}  // namespace platform
