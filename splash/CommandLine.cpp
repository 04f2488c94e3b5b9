/*
 * Turns the splash program's parameters into SplashOptions, logging each parameter first, and
 * parses the whole numbers of "t=" values. Each parameter is lower-cased in ASCII and searched for
 * the option words, so several options can share one parameter.
 */
#include "CommandLine.h"

#include <algorithm>
#include <limits>

#include "texts/settings_words.h"
#include "texts/splash_words.h"

const char* const SplashTitle = "brevon SplashScreen";

namespace {

// Only A to Z: the option words are ASCII, and other letters must not be changed by a locale.
std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

bool Contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// Seconds to a timer interval. Negative seconds cannot be a close time: like 0, the timer is
// enabled but never fires. Beyond the 32-bit range the interval stays at its largest value.
std::uint32_t CloseInterval(std::int32_t seconds) {
    if (seconds <= 0) {
        return 0;
    }
    const std::int64_t milliseconds = static_cast<std::int64_t>(seconds) * 1000;
    // The interval is held at INT32_MAX, not UINT32_MAX: 3000000 seconds give 3000000000 ms, which
    // is stored as 2147483647.
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(milliseconds, std::numeric_limits<std::int32_t>::max()));
}

void ApplyParameter(const std::string& parameter, SplashOptions& options) {
    const std::string lower = AsciiLower(parameter);
    // Help ends the parameter at once, so the other words in it are not applied.
    if (Contains(lower, "?") || Contains(lower, "help")) {
        options.ShowHelp = true;
        return;
    }
    if (Contains(lower, "nohidden")) {
        options.HideBackgroundFile = false;
    }
    if (Contains(lower, "log")) {
        options.LogOnExit = true;
    }
    // The number runs from after the first "t=" to the end of the parameter, so "t=5log" throws
    // while "logt=5" sets both options.
    const std::size_t close = lower.find("t=");
    if (close != std::string::npos) {
        options.CloseIntervalMilliseconds =
            CloseInterval(ParseWholeNumber(lower.substr(close + 2)));
    }
}

}  // namespace

std::int32_t ParseWholeNumber(const std::string& text) {
    const auto invalid = [&text] {
        return InvalidIntegerError(Say(SettingsWords::NotInteger, text));
    };
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos) {
        throw invalid();
    }
    const bool negative = text[pos] == '-';
    if (text[pos] == '-' || text[pos] == '+') {
        ++pos;
    }
    if (pos == text.size()) {
        throw invalid();
    }
    std::int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9') {
            throw invalid();
        }
        value = value * 10 + (text[pos] - '0');
        // The limit is INT32_MAX + 1 so that "-2147483648" fits; the positive value 2147483648 is
        // rejected after the sign is applied.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            throw invalid();
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        throw invalid();
    }
    return static_cast<std::int32_t>(value);
}

void ApplyCommandLine(const std::vector<std::string>& parameters, SplashOptions& options,
                      RunLogList& log) {
    for (std::size_t i = 0; i < parameters.size() && !options.ShowHelp; ++i) {
        // Each parameter is logged before it is applied, so a parameter whose "t=" value throws
        // still appears in the log; numbering starts at 1.
        log.Add(Say(SplashWords::Param, std::to_string(i + 1), parameters[i]));
        ApplyParameter(parameters[i], options);
    }
}
