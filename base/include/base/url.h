// The pieces of an http(s) URL that a request and its reports need, and the form encoding of a
// POST body (application/x-www-form-urlencoded).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

struct UrlParts {
    std::string scheme;  // lower case: "http" or "https"
    std::string host;    // as written, without the brackets of an IPv6 literal
    int port = 0;        // the scheme's default when the URL names none
    // Everything from the first "/", "?" or "#" after the authority on; "/" when empty. A ping
    // or token URL may carry a secret here: reports name scheme and host only.
    std::string pathAndQuery;
};

// Only "http" and "https" URLs with a host and without user information ("user:pw@") are taken;
// anything else is nullopt (the caller names what is wrong).
std::optional<UrlParts> ParseHttpUrl(std::string_view url);

// "scheme://host" or "scheme://host:port" when the port is not the scheme's default: what a
// report may show of a URL.
std::string UrlOrigin(const UrlParts& parts);

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Names and values percent-encoded (everything but ALPHA / DIGIT / "-._~"; a blank as "+"),
// joined as name=value&name=value.
std::string FormEncode(const FormFields& fields);

}  // namespace base
