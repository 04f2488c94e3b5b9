// Lines and blanks of the text files the programs read (settings, registry stand-in).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// Splits at CR LF, LF or a lone CR; a line end at the very end starts no further (empty) line.
std::vector<std::string> SplitLines(std::string_view text);

// Without leading and trailing blanks and tabs (other white space is content there).
std::string Trim(std::string_view text);

}  // namespace base
