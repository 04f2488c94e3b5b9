// Conversion between the core's UTF-8 and the 8-bit Windows code page 1252 in which the splash
// program keeps its run-log lines (the German umlauts of the log texts need it).
//
// How the window uses it: mostly indirectly through RunLogList. Texts for GDI or message boxes
// stay UTF-8 and go through platform::Utf8ToUtf16.
#pragma once

#include <string>
#include <string_view>

// Characters that code page 1252 cannot hold, and malformed UTF-8 bytes, become '?', as the
// system's conversion does.
std::string Utf8ToCp1252(std::string_view text);
// Every byte has a meaning; the five bytes that 1252 leaves undefined map to the C1 controls
// of the same value, as Windows does.
std::string Cp1252ToUtf8(std::string_view bytes);
