/*
 * Copies the pattern one character at a time. "%%" becomes one percent sign, "%1" to "%9" become
 * the detail at that position, and every other percent sign is copied as it stands.
 */
#include "base/fill.h"

namespace base {

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> details) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A "%" at the very end has no next character, so it is copied.
        if (c != '%' || i + 1 == pattern.size()) {
            text += c;
            continue;
        }
        const char next = pattern[i + 1];
        if (next == '%') {
            text += '%';
            ++i;
        } else if (next >= '1' && next <= '9' &&
                   static_cast<std::size_t>(next - '1') < details.size()) {
            text += details.begin()[next - '1'];
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace base
