// The snapshot order: CompareStringW of the user's locale, letter case ignored.
#include "platform/collate.h"

#include <windows.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "win32_support.h"

namespace platform {
namespace {

int CompareWide(std::wstring_view left, std::wstring_view right) {
    const int result =
        CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, left.data(),
                       static_cast<int>(left.size()), right.data(), static_cast<int>(right.size()));
    if (result == 0)
        throw std::runtime_error("Textvergleich fehlgeschlagen");
    return result - CSTR_EQUAL;
}

// Texts equal but for case by their UTF-16 code units, so that no two different texts tie.
int CompareWideInSortOrder(std::wstring_view left, std::wstring_view right) {
    const int ignoringCase = CompareWide(left, right);
    return ignoringCase != 0 ? ignoringCase : left.compare(right);
}

// The UTF-16 form of text in out, whose buffer is reused from call to call.
std::wstring_view ToWide(std::string_view text, std::wstring& out) {
    out.resize(text.size());  // UTF-16 never needs more units than UTF-8 has bytes
    const int units =
        text.empty() ? 0
                     : MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           out.data(), static_cast<int>(out.size()));
    return std::wstring_view(out.data(), static_cast<std::size_t>(units));
}

// Each text is converted to UTF-16 once, into one buffer, not on each of the n log n
// comparisons.
template <typename TextAt>
std::vector<std::size_t> SortOrder(std::size_t count, TextAt textAt) {
    std::wstring wide;
    std::vector<std::size_t> ends(count);
    std::wstring converted;
    for (std::size_t i = 0; i < count; ++i) {
        wide.append(ToWide(textAt(i), converted));
        ends[i] = wide.size();
    }
    auto wideOf = [&](std::size_t i) {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::wstring_view(wide).substr(begin, ends[i] - begin);
    };
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
        return CompareWideInSortOrder(wideOf(left), wideOf(right)) < 0;
    });
    return order;
}

}  // namespace

int CompareTextIgnoreCase(std::string_view left, std::string_view right) {
    thread_local std::wstring leftWide, rightWide;
    return CompareWide(ToWide(left, leftWide), ToWide(right, rightWide));
}

int CompareInSortOrder(std::string_view left, std::string_view right) {
    thread_local std::wstring leftWide, rightWide;
    return CompareWideInSortOrder(ToWide(left, leftWide), ToWide(right, rightWide));
}

void SortTextIgnoreCase(std::vector<std::string>& texts) {
    const std::vector<std::size_t> order =
        SortOrder(texts.size(), [&texts](std::size_t i) { return std::string_view(texts[i]); });
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const std::size_t index : order)
        sorted.push_back(std::move(texts[index]));
    texts = std::move(sorted);
}

std::vector<std::size_t> SortOrderOf(const PathList& texts) {
    return SortOrder(texts.size(), [&texts](std::size_t i) { return texts[i]; });
}

}  // namespace platform
