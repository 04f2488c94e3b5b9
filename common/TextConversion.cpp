#include "TextConversion.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "texts/settings_words.h"

namespace {

bool EqualsIgnoreCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                    static_cast<unsigned char>(word[i]))
            return false;
    }
    return i == text.size();
}

// Parses the whole text with from_chars, which takes "-" but not "+": one leading "+" is
// allowed here, and a second sign after it must not slip through.
template <class Number, class... Format>
std::optional<Number> ParseWhole(const std::string& text, Format... format) {
    std::size_t start = (!text.empty() && text.front() == '+') ? 1 : 0;
    if (start == text.size() || (start == 1 && text[1] == '-'))
        return std::nullopt;
    Number value{};
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(text.data() + start, last, value, format...);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

// A number in the sense of a truth value: an integer or a decimal fraction ("0.0", "-1", "2.5").
std::optional<double> TryTextToNumber(const std::string& text) {
    auto value = ParseWhole<double>(text, std::chars_format::fixed);
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> TryTextToInt(const std::string& text) {
    return ParseWhole<int>(text, 10);
}

int TextToInt(const std::string& text) {
    if (auto value = TryTextToInt(text))
        return *value;
    throw ConversionError(Say(SettingsWords::NotInteger, text));
}

bool TextToBool(const std::string& text) {
    if (auto number = TryTextToNumber(text))
        return *number != 0;
    if (EqualsIgnoreCase(text, "true"))
        return true;
    if (EqualsIgnoreCase(text, "false"))
        return false;
    throw ConversionError(Say(SettingsWords::NotBoolean, text));
}
