// The notification mail's body template and the storage of multi-line settings values.
#pragma once

#include <stdexcept>
#include <string>

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Formats the template with the watched folder as its only argument: "%s" (with optional
// argument index 0, "-", width, precision: "%0:s", "%-20s", "%.5s") becomes the folder, "%%" one
// percent sign; a directive that needs a number or a second argument throws FormatError.
std::string FormatMailBody(const std::string& templateText, const std::string& folder);

// A settings value is one line. Multi-line texts are stored with each line break as "%n": "%n"
// is not a valid directive of the template rule, so no old value can have held it, and an old
// single-line value decodes unchanged. "%%" pairs are left alone so "%%n" stays literal.
std::string EncodeMultiLineValue(const std::string& text);  // CR LF / LF / CR -> "%n"
std::string DecodeMultiLineValue(const std::string& value);  // "%n" -> CR LF
