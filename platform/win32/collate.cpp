// The snapshot order: CompareStringW of the user's locale, letter case ignored.
#include "platform/collate.h"

#include <windows.h>

#include "../portable/sort_order.h"
#include "platform/files.h"
#include "win32_support.h"

namespace platform {
namespace {

int CompareWide(std::wstring_view left, std::wstring_view right) {
    const int result =
        CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, left.data(),
                       static_cast<int>(left.size()), right.data(), static_cast<int>(right.size()));
    if (result == 0) {
        const long code = static_cast<long>(GetLastError());
        throw CollateError(CollateAttempt::Compare, SystemFacts(static_cast<int>(code)));
    }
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

}  // namespace

int CompareTextIgnoreCase(std::string_view left, std::string_view right) {
    thread_local std::wstring leftWide, rightWide;
    return CompareWide(ToWide(left, leftWide), ToWide(right, rightWide));
}

int CompareInSortOrder(std::string_view left, std::string_view right) {
    thread_local std::wstring leftWide, rightWide;
    return CompareWideInSortOrder(ToWide(left, leftWide), ToWide(right, rightWide));
}

namespace portable {

// Each text is converted to UTF-16 once, into one buffer, not on each of the n log n
// comparisons.
std::vector<std::size_t> SortOrderOfTexts(
    std::size_t count, const std::function<std::string_view(std::size_t)>& textAt) {
    BasicPathList<wchar_t> wide;
    wide.Reserve(count);
    std::wstring converted;
    for (std::size_t i = 0; i < count; ++i)
        wide.Append(ToWide(textAt(i), converted));
    return PositionsSortedBy(count, [&](std::size_t left, std::size_t right) {
        return CompareWideInSortOrder(wide[left], wide[right]) < 0;
    });
}

}  // namespace portable
}  // namespace platform
