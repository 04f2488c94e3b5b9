/*
 * Converts line breaks to and from the one-line "%n" form used in stored settings values.
 */
#include "MultiLineValue.h"

std::string EncodeMultiLineValue(const std::string& text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // CR LF counts as one break and a lone CR or LF also gives "%n", so "a\r\nb\nc"
            // becomes "a%nb%nc".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            value += "%n";
        } else {
            value += text[i];
        }
    }
    return value;
}

std::string DecodeMultiLineValue(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Both pairs are consumed whole, so "%%n" comes out as "%%n", and a trailing lone "%" is
        // copied as it is.
        if (value[i] == '%' && i + 1 < value.size()) {
            if (value[i + 1] == 'n') {
                text += "\r\n";
                ++i;
                continue;
            }
            if (value[i + 1] == '%') {  // a literal percent sign of the template stays a pair
                text += "%%";
                ++i;
                continue;
            }
        }
        text += value[i];
    }
    return text;
}
