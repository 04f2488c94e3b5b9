/*
 * Splits an http or https URL into scheme, host, port and path, rebuilds the origin a report may
 * show, and form-encodes fields for a POST body. Parsing and origin both look up the scheme's
 * default port in the same two-entry table. So a missing port is filled in with the default on
 * parse, and a port equal to the default is left out again in the origin.
 */
#include "base/url.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace base {

namespace {

struct SchemeDefault {
    std::string_view scheme;
    int port;
};
constexpr std::array<SchemeDefault, 2> kSchemes = {{{"http", 80}, {"https", 443}}};

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Each byte of 0x80 or above is escaped on its own. So "a b&c" gives "a+b%26c", and the UTF-8
// bytes C3 A4 give "%C3%A4".
void AppendFormEncoded(std::string_view text, std::string& out) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    for (const char character : text) {
        const auto c = static_cast<unsigned char>(character);
        if (IsUnreserved(c)) {
            out += character;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
}

}  // namespace

std::optional<UrlParts> ParseHttpUrl(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = LowerAscii(url.substr(0, schemeEnd));
    const auto known = std::find_if(kSchemes.begin(), kSchemes.end(), [&](const auto& entry) {
        return entry.scheme == parts.scheme;
    });
    if (known == kSchemes.end()) {
        return std::nullopt;
    }
    const std::string_view rest = url.substr(schemeEnd + 3);
    const auto authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view pathAndQuery = rest.substr(authorityEnd);
    parts.pathAndQuery.assign(pathAndQuery.empty() ? std::string_view("/") : pathAndQuery);
    // Credentials in the URL would travel to every proxy and land in every report.
    if (authority.find('@') != std::string_view::npos ||
        authority.find_first_of(" \t\r\n\\") != std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view host = authority;
    std::string_view port;
    // "[::1]:8080" gives host "::1" and port ":8080". Any text after "]" must be empty or start
    // with ":".
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (!port.empty() && port.front() != ':') {
            return std::nullopt;
        }
    } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
        port = host.substr(colon);
        host = host.substr(0, colon);
    }
    if (host.empty()) {
        return std::nullopt;
    }
    parts.host = std::string(host);
    parts.port = known->port;
    if (!port.empty()) {
        // The colon is dropped first, so "example.com:" leaves an empty port and is refused.
        // from_chars must consume every character, so "80x" fails, and only 1 to 65535 pass.
        port.remove_prefix(1);
        int number = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (port.empty() || error != std::errc() || end != port.data() + port.size() ||
            number < 1 || number > 65535) {
            return std::nullopt;
        }
        parts.port = number;
    }
    return parts;
}

std::string UrlOrigin(const UrlParts& parts) {
    // Built by appending: "literal" + std::string makes GCC 12 report a false -Wrestrict in
    // optimised builds.
    std::string origin = parts.scheme;
    origin += "://";
    // A host parsed by ParseHttpUrl holds a colon only when it came from brackets, so the brackets
    // are put back.
    const bool ipv6 = parts.host.find(':') != std::string::npos;
    if (ipv6) {
        origin += '[';
    }
    origin += parts.host;
    if (ipv6) {
        origin += ']';
    }
    const auto known = std::find_if(kSchemes.begin(), kSchemes.end(), [&](const auto& entry) {
        return entry.scheme == parts.scheme;
    });
    if (known == kSchemes.end() || known->port != parts.port) {
        origin += ':';
        origin += std::to_string(parts.port);
    }
    return origin;
}

std::string FormEncode(const FormFields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) {
            body += '&';
        }
        AppendFormEncoded(name, body);
        body += '=';
        AppendFormEncoded(value, body);
    }
    return body;
}

}  // namespace base
