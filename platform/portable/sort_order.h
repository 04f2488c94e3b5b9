// The part of the snapshot order that each system supplies (not part of the platform API): the
// comparison is the system's, the rest of collate.h is the same on both and lives beside it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numeric>
#include <string_view>
#include <vector>

namespace platform::portable {

// The positions of the count texts that textAt gives in the order SortTextIgnoreCase gives. One
// system call per text at most, not one per comparison: a listing can hold a million paths, and
// for the same reason the texts are asked for one at a time, never copied into a list of their own.
std::vector<std::size_t> SortOrderOfTexts(
    std::size_t count, const std::function<std::string_view(std::size_t)>& textAt);

// The positions 0 .. count-1 sorted by less(position, position).
template <class Less>
std::vector<std::size_t> PositionsSortedBy(std::size_t count, Less less) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), less);
    return order;
}

}  // namespace platform::portable
