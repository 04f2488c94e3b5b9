#include "LifeSignSettings.h"

#include <algorithm>
#include <cctype>

#include "LoadFunctions.h"
#include "base/text_lines.h"
#include "platform/printable.h"

namespace {

struct SpanUnit {
    const char* name;  // lower case
    std::int64_t seconds;
};
constexpr SpanUnit SpanUnits[] = {
    {"s", 1}, {"min", 60}, {"h", 60 * 60}, {"d", 24 * 60 * 60}, {"w", 7 * 24 * 60 * 60},
};
constexpr std::int64_t LongestSpanSeconds = 100LL * 366 * 24 * 60 * 60;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Host names, IPv4 addresses and what libcurl takes for a host besides; IPv6 comes in brackets.
bool IsHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

// Why the authority (what lies between "//" and the path) names no host; empty when it does.
// host receives the host as the display shows it.
std::string CheckAuthority(const std::string& authority, std::string& host) {
    // A user name and password in the URL are dropped from the display, never shown.
    const std::size_t at = authority.rfind('@');
    const std::string hostAndPort = at == std::string::npos ? authority : authority.substr(at + 1);
    std::string port;
    if (hostAndPort.starts_with('[')) {
        const std::size_t close = hostAndPort.find(']');
        if (close == std::string::npos)
            return "die IPv6-Adresse ist nicht mit ] geschlossen";
        host = hostAndPort.substr(0, close + 1);
        const std::string inner = host.substr(1, host.size() - 2);
        if (inner.empty() || !std::all_of(inner.begin(), inner.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
            }))
            return "die IPv6-Adresse ist ung\xC3\xBCltig";
        const std::string rest = hostAndPort.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':'))
                return "nach der IPv6-Adresse steht etwas anderes als eine Portnummer";
            port = rest.substr(1);
        }
    } else {
        const std::size_t colon = hostAndPort.find(':');
        host = hostAndPort.substr(0, colon);
        if (colon != std::string::npos)
            port = hostAndPort.substr(colon + 1);
        if (!std::all_of(host.begin(), host.end(), IsHostCharacter))
            return "der Rechnername enth\xC3\xA4lt unzul\xC3\xA4ssige Zeichen";
    }
    if (host.empty())
        return "die Adresse nennt keinen Rechner";
    if (hostAndPort.size() > host.size() && port.empty())
        return "nach dem Doppelpunkt fehlt die Portnummer";
    if (!port.empty()) {
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit) ||
            std::stoi(port) < 1 || std::stoi(port) > 65535)
            return "die Portnummer ist ung\xC3\xBCltig";
    }
    return {};
}

}  // namespace

std::optional<std::int64_t> ParseSpanSeconds(const std::string& text) {
    const std::string value = base::Trim(text);
    if (value.empty())
        return 0;
    std::size_t position = 0;
    std::int64_t amount = 0;
    while (position < value.size() && IsDigit(value[position])) {
        amount = amount * 10 + (value[position] - '0');
        if (amount > LongestSpanSeconds)
            return std::nullopt;
        ++position;
    }
    if (position == 0)
        return std::nullopt;
    while (position < value.size() && IsBlank(value[position]))
        ++position;
    const std::string unit = AsciiLower(value.substr(position));
    if (unit.empty()) {
        // A bare number has no unit to go by, except the one that means off whatever the unit.
        return amount == 0 ? std::optional<std::int64_t>(0) : std::nullopt;
    }
    for (const SpanUnit& known : SpanUnits) {
        if (unit == known.name) {
            if (amount > LongestSpanSeconds / known.seconds)
                return std::nullopt;
            return amount * known.seconds;
        }
    }
    return std::nullopt;
}

std::optional<PingTarget> ParsePingUrl(const std::string& text, std::string* problem) {
    const auto refuse = [problem](const std::string& why) -> std::optional<PingTarget> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    const std::string url = base::Trim(text);
    if (url.empty())
        return refuse({});
    // Blanks and control characters would be sent as part of the request line.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
        return refuse("die Adresse enth\xC3\xA4lt Leer- oder Steuerzeichen");
    const std::size_t schemeEnd = url.find("://");
    const std::string scheme =
        schemeEnd == std::string::npos ? std::string() : AsciiLower(url.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https")
        return refuse("die Adresse beginnt nicht mit http:// oder https://");
    const std::size_t authorityBegin = schemeEnd + 3;
    const std::size_t authorityEnd = url.find_first_of("/?#", authorityBegin);
    std::string host;
    const std::string why =
        CheckAuthority(url.substr(authorityBegin, authorityEnd == std::string::npos
                                                      ? std::string::npos
                                                      : authorityEnd - authorityBegin),
                       host);
    if (!why.empty())
        return refuse(why);
    return PingTarget{url, scheme + "://" + AsciiLower(host)};
}

namespace {

std::int64_t SpanOrOff(Setting setting, const char* key, const char* feature, std::string& stored,
                       std::vector<std::string>& problems) {
    stored = base::Trim(ReadSettingWithoutLogLine(setting));
    if (const auto seconds = ParseSpanSeconds(stored))
        return *seconds;
    problems.push_back(std::string(key) + "=" + platform::PrintableText(stored) +
                       " ist keine Zeitspanne (Ziffern und eine Einheit s, min, h, d oder w, "
                       "etwa 7d oder 10 min; 0 schaltet aus). " +
                       feature + " ist ausgeschaltet, die \xC3\x84nderungsmails gehen weiter.");
    return 0;
}

std::optional<PingTarget> UrlOrOff(Setting setting, const char* key,
                                   std::vector<std::string>& problems) {
    std::string why;
    auto target = ParsePingUrl(ReadSettingWithoutLogLine(setting), &why);
    if (!target && !why.empty()) {
        // The value itself is not repeated: a ping URL is as secret as a password.
        problems.push_back(std::string(key) +
                           " ist keine g\xC3\xBCltige http://- oder "
                           "https://-Adresse (" +
                           why + "). Dieser Ping ist ausgeschaltet.");
    }
    return target;
}

}  // namespace

LifeSignSettings ReadLifeSignSettings() {
    LifeSignSettings settings;
    settings.heartbeatSeconds = SpanOrOff(Setting::Heartbeat, "Heartbeat", "Die Lebenszeichen-Mail",
                                          settings.heartbeatText, settings.problems);
    settings.mailGapSeconds = SpanOrOff(Setting::MailGap, "MailGap", "Der Mindestabstand",
                                        settings.mailGapText, settings.problems);
    settings.ping = UrlOrOff(Setting::PingUrl, "PingUrl", settings.problems);
    settings.failPing = UrlOrOff(Setting::PingFailUrl, "PingFailUrl", settings.problems);
    return settings;
}

void SettingProblemsReport::Update(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
        if (std::find(reported_.begin(), reported_.end(), problem) == reported_.end())
            report_(problem);
    }
    reported_ = problems;
}
