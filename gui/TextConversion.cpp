/*
 * Turns text into int and bool values and accepts only a whole string that parses completely.
 * TryTextToInt and TryTextToNumber skip one leading "+" themselves, since std::from_chars takes a
 * leading "-" but not "+". TextToInt and TextToBool throw ConversionError with a German message
 * when the text fails. TextToBool tries a number first, where any nonzero value is true, and then
 * the words "true" and "false" in any case.
 */
#include "TextConversion.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace {

// Only the text side is lowered, so the word must be written in lower case: "TRUE" matches "true"
// but nothing matches "True".
bool EqualsIgnoreCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                    static_cast<unsigned char>(word[i]))
            return false;
    }
    return i == text.size();
}

// A number in the sense of a truth value: an integer or a decimal fraction ("0.0", "-1", "2.5").
std::optional<double> TryTextToNumber(const std::string& text) {
    std::size_t start = (!text.empty() && text.front() == '+') ? 1 : 0;
    // Rejects "" and a lone "+", and also "+-1", which from_chars would otherwise read as -1 after
    // the skipped "+".
    if (start == text.size() || (start == 1 && text[1] == '-'))
        return std::nullopt;
    double value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // The fixed format refuses exponents, so "1e3" is not a number here and TextToBool ends in
    // ConversionError for it.
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    // std::from_chars also reads "inf" and "nan"; the isfinite test sends them on to the word
    // checks, where they fail.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> TryTextToInt(const std::string& text) {
    std::size_t start = (!text.empty() && text.front() == '+') ? 1 : 0;
    // from_chars takes "-" but not "+", and a second sign after "+" must not slip through.
    if (start == text.size() || (start == 1 && text[1] == '-'))
        return std::nullopt;
    int value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // A value outside int, such as "99999999999", gives result_out_of_range and so no result.
    auto [end, error] = std::from_chars(first, last, value, 10);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

int TextToInt(const std::string& text) {
    if (auto value = TryTextToInt(text))
        return *value;
    throw ConversionError("'" + text + "' ist kein gültiger Integerwert");
}

bool TextToBool(const std::string& text) {
    if (auto number = TryTextToNumber(text))
        return *number != 0;
    if (EqualsIgnoreCase(text, "true"))
        return true;
    if (EqualsIgnoreCase(text, "false"))
        return false;
    throw ConversionError("'" + text + "' ist kein gültiger Boolescher Wert");
}
