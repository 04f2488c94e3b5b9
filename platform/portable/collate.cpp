#include "platform/collate.h"

#include "sort_order.h"

namespace platform {

void SortTextIgnoreCase(std::vector<std::string>& texts) {
    const std::vector<std::size_t> order =
        portable::SortOrderOfTexts(std::vector<std::string_view>(texts.begin(), texts.end()));
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const std::size_t index : order)
        sorted.push_back(std::move(texts[index]));
    texts = std::move(sorted);
}

std::vector<std::size_t> SortOrderOf(const PathList& texts) {
    std::vector<std::string_view> views;
    views.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        views.push_back(texts[i]);
    return portable::SortOrderOfTexts(views);
}

}  // namespace platform
