// The snapshot order: CompareStringW of the user's locale, letter case ignored.
#include "platform/collate.h"

#include <windows.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "win32_support.h"

namespace platform {
namespace {

int CompareWide(const std::wstring& left, const std::wstring& right) {
    const int result =
        CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, left.data(),
                       static_cast<int>(left.size()), right.data(), static_cast<int>(right.size()));
    if (result == 0)
        throw std::runtime_error("Textvergleich fehlgeschlagen");
    return result - CSTR_EQUAL;
}

}  // namespace

int CompareTextIgnoreCase(const std::string& left, const std::string& right) {
    return CompareWide(win32::Wide(left), win32::Wide(right));
}

void SortTextIgnoreCase(std::vector<std::string>& texts) {
    // A snapshot can hold a very large number of paths: each text is converted to UTF-16 once,
    // not on each of the n log n comparisons. Entries that compare equal ignoring case (possible
    // on case-sensitive volumes) are ordered by their code units, so the result never depends on
    // the order in which the file system listed them: an unchanged folder must compare equal to
    // its snapshot.
    std::vector<std::wstring> wide;
    wide.reserve(texts.size());
    for (const std::string& text : texts)
        wide.push_back(win32::Wide(text));
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&wide](std::size_t left, std::size_t right) {
        const int result = CompareWide(wide[left], wide[right]);
        return result != 0 ? result < 0 : wide[left] < wide[right];
    });
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const std::size_t index : order)
        sorted.push_back(std::move(texts[index]));
    texts = std::move(sorted);
}

}  // namespace platform
