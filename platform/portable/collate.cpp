/*
 * Sorts texts, or gives their sorted order, by passing each text as a string_view to the shared
 * SortOrderOfTexts and applying the index order it returns.
 */
#include "platform/collate.h"

#include "sort_order.h"

namespace platform {

void SortTextIgnoreCase(std::vector<std::string>& texts) {
    const std::vector<std::size_t> order = portable::SortOrderOfTexts(
        texts.size(), [&texts](std::size_t i) { return std::string_view(texts[i]); });
    // The order indexes the original positions, so texts are moved into a fresh vector instead of
    // being swapped in place.
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const std::size_t index : order)
        sorted.push_back(std::move(texts[index]));
    texts = std::move(sorted);
}

std::vector<std::size_t> SortOrderOf(const PathList& texts) {
    return portable::SortOrderOfTexts(texts.size(), [&texts](std::size_t i) { return texts[i]; });
}

}  // namespace platform
