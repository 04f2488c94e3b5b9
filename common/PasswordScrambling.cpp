/*
 * Holds the password scrambling key, applies it, and parses a key given as text.
 */
#include "PasswordScrambling.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/text.h"
#include "texts/settings_words.h"

const std::uint8_t BuildScrambleKey = QUARVIS_SCRAMBLE_KEY;
std::uint8_t ScrambleKey = BuildScrambleKey;

std::string ScramblePassword(const std::string& text) {
    std::u16string units = platform::Utf8ToUtf16(text);
    // Each UTF-16 unit is XORed with the key, so a second call restores the text; the same
    // function scrambles and unscrambles.
    for (char16_t& unit : units)
        unit = static_cast<char16_t>(unit ^ ScrambleKey);
    return platform::Utf16ToUtf8(units);
}

std::uint8_t ScrambleKeyFromText(const std::string& text) {
    // The hex form needs a digit after "0x"; "0x" alone falls to the decimal check and throws.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    const std::string allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    // "256" or "0x1FF" pass this digit check and then fail the range check below.
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of(allowed) != std::string::npos) {
        throw std::runtime_error(Say(SettingsWords::ScrambleKeyInvalid, text));
    }
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
    if (value > 0xFF)
        throw std::runtime_error(Say(SettingsWords::ScrambleKeyInvalid, text));
    return static_cast<std::uint8_t>(value);
}
