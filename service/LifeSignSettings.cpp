/*
 * Reads and checks the life-sign settings. ParseSpanSeconds turns the heartbeat and mail-gap texts
 * into seconds, and ParsePingUrl turns the two ping values into a target with a display form.
 * SpanOrOff and UrlOrOff apply these to one setting each, turning a refused value into a problem
 * sentence and an off feature. ReadLifeSignSettings collects all four values with their problems
 * in a fixed order, and SettingProblemsReport compares each check's problems with the last check's
 * so that only new ones reach its reporter.
 */
#include "LifeSignSettings.h"

#include <algorithm>

#include "LoadFunctions.h"
#include "base/text_lines.h"
#include "base/url.h"
#include "platform/printable.h"
#include "texts/life_sign_words.h"

namespace {

struct SpanUnit {
    const char* name;  // lower case
    std::int64_t seconds;
};
// Units are matched whole after lower-casing, so "m" and "mins" are unknown units, not minutes.
constexpr SpanUnit SpanUnits[] = {
    {"s", 1}, {"min", 60}, {"h", 60 * 60}, {"d", 24 * 60 * 60}, {"w", 7 * 24 * 60 * 60},
};
// 3,162,240,000 seconds; every amount is kept at or below it, which leaves int64 far from overflow
// when it is multiplied or added to a clock.
constexpr std::int64_t LongestSpanSeconds = 100LL * 366 * 24 * 60 * 60;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Changes only ASCII letters, independent of the locale, so the bytes of a non-ASCII character
// stay as they are.
std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

std::optional<std::int64_t> ParseSpanSeconds(const std::string& text) {
    const std::string value = base::Trim(text);
    if (value.empty())
        return 0;
    std::size_t position = 0;
    std::int64_t amount = 0;
    // Checking after each digit keeps amount at or below the limit, so amount * 10 + 9 cannot
    // overflow even for a long run of digits.
    while (position < value.size() && IsDigit(value[position])) {
        amount = amount * 10 + (value[position] - '0');
        if (amount > LongestSpanSeconds)
            return std::nullopt;
        ++position;
    }
    // A text with no leading digit, such as "min" or "-5s", is no span.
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
            // Compared by division so that a product too large is never formed: for w the bound is
            // 3162240000 / 604800 = 5228, so "5228w" passes and "5229w" is refused.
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
    // An empty value is off: the problem is set to an empty text, which UrlOrOff does not report.
    if (url.empty())
        return refuse({});
    // Blanks and control characters would become part of the request line.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
        return refuse(Say(LifeSignWords::UrlHasBlanks));
    const std::optional<base::UrlParts> parts = base::ParseHttpUrl(url);
    // ParseHttpUrl refused the URL; what follows only picks the sentence that says why, testing
    // the scheme first, then a login in the authority, and otherwise naming a missing host.
    if (!parts) {
        const std::size_t schemeEnd = url.find("://");
        const std::string scheme =
            schemeEnd == std::string::npos ? std::string() : AsciiLower(url.substr(0, schemeEnd));
        if (scheme != "http" && scheme != "https")
            return refuse(Say(LifeSignWords::UrlNotHttp));
        const std::string authority =
            url.substr(schemeEnd + 3, url.find_first_of("/?#", schemeEnd + 3) - schemeEnd - 3);
        if (authority.find('@') != std::string::npos)
            return refuse(Say(LifeSignWords::UrlHasLogin));
        return refuse(Say(LifeSignWords::UrlNoHost));
    }
    // A host with a colon is an IPv6 address and gets its brackets back; port, path, query and any
    // login are left out of display.
    const bool ipv6 = parts->host.find(':') != std::string::npos;
    const std::string host = AsciiLower(parts->host);
    return PingTarget{url, parts->scheme + "://" + (ipv6 ? "[" + host + "]" : host)};
}

namespace {

// noSpan: the sentence of a value that is no span, which names what is off then.
std::int64_t SpanOrOff(Setting setting, const char* key, LifeSignWords noSpan, std::string& stored,
                       std::vector<std::string>& problems) {
    // The trimmed text is kept as written for the status, even when it is refused.
    stored = base::Trim(ReadSettingWithoutLogLine(setting));
    if (const auto seconds = ParseSpanSeconds(stored))
        return *seconds;
    // The value is off (0) and the refusal is reported, naming the key and the value in printable
    // form.
    problems.push_back(Say(noSpan, key, platform::PrintableText(stored)));
    return 0;
}

std::optional<PingTarget> UrlOrOff(Setting setting, const char* key,
                                   std::vector<std::string>& problems) {
    std::string why;
    auto target = ParsePingUrl(ReadSettingWithoutLogLine(setting), &why);
    // why stays empty for an empty value, so an unset URL is off without a problem.
    if (!target && !why.empty()) {
        // The value itself is not repeated: a ping URL is as secret as a password.
        problems.push_back(Say(LifeSignWords::PingUrlRefused, key, why));
    }
    return target;
}

}  // namespace

LifeSignSettings ReadLifeSignSettings() {
    LifeSignSettings settings;
    settings.heartbeatSeconds =
        SpanOrOff(Setting::Heartbeat, "Heartbeat", LifeSignWords::HeartbeatNoSpan,
                  settings.heartbeatText, settings.problems);
    settings.mailGapSeconds = SpanOrOff(Setting::MailGap, "MailGap", LifeSignWords::MailGapNoSpan,
                                        settings.mailGapText, settings.problems);
    // Problems are gathered in this order: Heartbeat, MailGap, PingUrl, PingFailUrl.
    settings.ping = UrlOrOff(Setting::PingUrl, "PingUrl", settings.problems);
    settings.failPing = UrlOrOff(Setting::PingFailUrl, "PingFailUrl", settings.problems);
    return settings;
}

void SettingProblemsReport::Update(const std::vector<std::string>& problems) {
    // A problem that was in the last check's list is not told again.
    for (const std::string& problem : problems) {
        if (std::find(reported_.begin(), reported_.end(), problem) == reported_.end())
            report_(problem);
    }
    // Replacing the list drops mended problems, so one that comes back later is told anew.
    reported_ = problems;
}
