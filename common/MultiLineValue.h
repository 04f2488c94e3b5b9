// Multi-line settings values. A settings value is one line, so multi-line texts (the mail
// template) are stored with each line break as "%n": "%n" is not a valid directive of the
// template rule, so no old value can have held it, and an old single-line value decodes
// unchanged. "%%" pairs are left alone so "%%n" stays literal.
#pragma once

#include <string>

std::string EncodeMultiLineValue(const std::string& text);   // CR LF / LF / CR -> "%n"
std::string DecodeMultiLineValue(const std::string& value);  // "%n" -> CR LF
