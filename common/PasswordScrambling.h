// The reversible scrambling of the SMTP password that the settings file may hold, the same in
// the service and the settings window.
#pragma once

#include <cstdint>
#include <string>

// The 8-bit key of ScramblePassword. Starts at the build value; ReadInstallPaths takes the
// installation key's optional text value "ScrambleKey" (decimal or 0x-hex) when present.
extern std::uint8_t ScrambleKey;
extern const std::uint8_t BuildScrambleKey;

std::string ScramblePassword(const std::string& text);

// The key that a "ScrambleKey" text names: decimal or 0x-hex, at most 0xFF. Throws naming the
// value otherwise.
std::uint8_t ScrambleKeyFromText(const std::string& text);
