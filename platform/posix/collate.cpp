// The snapshot order: the user's locale, letter case and nothing else ignored (ICU secondary
// strength: accents still count, "Straße" equals "STRASSE").
#include "platform/collate.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace platform {
namespace {

std::unique_ptr<icu::Collator> CreateCollator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !collator) {
        throw std::runtime_error(std::string("Sortierung nicht verfügbar: ") + u_errorName(status));
    }
    // CLDR tells "ß" from "ss" at the accent level; Windows, whose order the snapshot had
    // first, treats them as the same letters in another case. One extra rule on top of the
    // locale's own makes them differ by case only.
    if (const auto* localeRules = dynamic_cast<const icu::RuleBasedCollator*>(collator.get())) {
        icu::UnicodeString rules = localeRules->getRules();
        rules += icu::UnicodeString::fromUTF8("&ss<<<\u00DF<<<\u1E9E");
        UErrorCode tailoringStatus = U_ZERO_ERROR;
        auto tailored = std::make_unique<icu::RuleBasedCollator>(rules, tailoringStatus);
        if (U_SUCCESS(tailoringStatus))
            collator = std::move(tailored);
    }
    collator->setStrength(icu::Collator::SECONDARY);
    return collator;
}

// A collator is not safe for use from two threads at once; each thread keeps its own.
icu::Collator& ThreadCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = CreateCollator();
    return *collator;
}

icu::StringPiece Piece(std::string_view text) {
    return icu::StringPiece(text.data(), static_cast<int32_t>(text.size()));
}

// Sort keys of all texts in one buffer, compared bytewise: a listing can hold a million paths,
// and a key computed once is far cheaper than the collator on each of the n log n pairs.
template <typename TextAt>
std::vector<std::size_t> SortOrder(std::size_t count, TextAt textAt) {
    icu::Collator& collator = ThreadCollator();
    std::string keys;
    std::vector<std::size_t> keyEnds(count);
    std::vector<UChar> utf16(256);
    std::vector<uint8_t> key(256);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view text = textAt(i);
        int32_t units = 0;
        UErrorCode status = U_ZERO_ERROR;
        // Converted into a reused buffer; ill-formed bytes become U+FFFD as in compareUTF8.
        u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &units, text.data(),
                             static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            utf16.resize(static_cast<std::size_t>(units));
            status = U_ZERO_ERROR;
            u_strFromUTF8WithSub(utf16.data(), units, &units, text.data(),
                                 static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        }
        if (U_FAILURE(status))
            throw std::runtime_error("Textvergleich fehlgeschlagen");
        int32_t length =
            collator.getSortKey(utf16.data(), units, key.data(), static_cast<int32_t>(key.size()));
        if (length > static_cast<int32_t>(key.size())) {
            key.resize(static_cast<std::size_t>(length));
            length = collator.getSortKey(utf16.data(), units, key.data(), length);
        }
        keys.append(reinterpret_cast<const char*>(key.data()), static_cast<std::size_t>(length));
        keyEnds[i] = keys.size();
    }
    auto keyOf = [&](std::size_t i) {
        const std::size_t begin = i == 0 ? 0 : keyEnds[i - 1];
        return std::string_view(keys).substr(begin, keyEnds[i] - begin);
    };
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int byKey = keyOf(a).compare(keyOf(b));
        if (byKey != 0)
            return byKey < 0;
        return textAt(a) < textAt(b);
    });
    return order;
}

}  // namespace

int CompareTextIgnoreCase(std::string_view left, std::string_view right) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ThreadCollator().compareUTF8(Piece(left), Piece(right), status);
    if (U_FAILURE(status))
        throw std::runtime_error("Textvergleich fehlgeschlagen");
    return static_cast<int>(result);
}

int CompareInSortOrder(std::string_view left, std::string_view right) {
    const int ignoringCase = CompareTextIgnoreCase(left, right);
    return ignoringCase != 0 ? ignoringCase : left.compare(right);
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
