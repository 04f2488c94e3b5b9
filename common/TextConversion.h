// Text-to-value conversions of settings as the settings window reads them, with the German
// messages that its error box shows for a setting that cannot be read.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A decimal integer with an optional sign ("+7", "-3", "10"); nullopt for anything else,
// including blanks and values outside the int range.
std::optional<int> TryTextToInt(const std::string& text);

// As TryTextToInt; throws ConversionError "'<text>' ist kein gültiger Integerwert".
int TextToInt(const std::string& text);

// A stored truth value: a number is true unless it is zero; otherwise "True" or "False" in any
// case. Throws ConversionError "'<text>' ist kein gültiger Boolescher Wert".
bool TextToBool(const std::string& text);
