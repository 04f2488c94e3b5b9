// The printable form of text that comes from outside (file and folder names, settings values,
// server replies), for every place that shows it: the mail, standard error, the system's event
// log and the debug log. One form everywhere, so that a name reads the same wherever it appears
// and none of them can be fooled by it.
#pragma once

#include <string>

namespace platform {

// Line breaks, tabs and other control characters, bytes that are not UTF-8, and the invisible
// characters that reorder or separate text are shown as escapes ("\n", "\r", "\t", "\x1B",
// "\u{202E}"), so a text can neither add lines, move the cursor of a terminal, nor disguise
// itself. Text that is already printable comes back unchanged, so applying it twice is harmless.
std::string PrintableText(const std::string& text);

}  // namespace platform
