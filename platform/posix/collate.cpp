// The snapshot order: the user's locale, letter case and nothing else ignored (ICU secondary
// strength: accents still count, "Straße" equals "STRASSE").
#include "platform/collate.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <memory>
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

}  // namespace

int CompareTextIgnoreCase(const std::string& left, const std::string& right) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ThreadCollator().compareUTF8(
        icu::StringPiece(left.data(), static_cast<int32_t>(left.size())),
        icu::StringPiece(right.data(), static_cast<int32_t>(right.size())), status);
    if (U_FAILURE(status))
        throw std::runtime_error("Textvergleich fehlgeschlagen");
    return static_cast<int>(result);
}

void SortTextIgnoreCase(std::vector<std::string>& texts) {
    // A snapshot can hold a million paths: one sort key per text, computed once and compared
    // bytewise, instead of running the collator on each of the n log n pairs.
    icu::Collator& collator = ThreadCollator();
    std::string keys;
    std::vector<std::pair<std::size_t, std::size_t>> keySpans(texts.size());  // offset, length
    std::vector<uint8_t> buffer(256);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(texts[i]);
        int32_t length =
            collator.getSortKey(text, buffer.data(), static_cast<int32_t>(buffer.size()));
        if (length > static_cast<int32_t>(buffer.size())) {
            buffer.resize(static_cast<std::size_t>(length));
            length = collator.getSortKey(text, buffer.data(), length);
        }
        keySpans[i] = {keys.size(), static_cast<std::size_t>(length)};
        keys.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
    }
    struct SortEntry {
        const char* key;
        std::size_t length;
        std::size_t index;
    };
    std::vector<SortEntry> entries(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        entries[i] = {keys.data() + keySpans[i].first, keySpans[i].second, i};
    }
    // Texts that differ in letter case only ("a.txt" and "A.txt" may share a folder here) are
    // ordered by their bytes: the snapshot and a fresh listing are compared position by
    // position, and the file system's listing order must not make an unchanged folder differ.
    std::sort(entries.begin(), entries.end(), [&texts](const SortEntry& a, const SortEntry& b) {
        const int byBytes = std::memcmp(a.key, b.key, std::min(a.length, b.length));
        if (byBytes != 0)
            return byBytes < 0;
        if (a.length != b.length)
            return a.length < b.length;
        return texts[a.index] < texts[b.index];
    });
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const SortEntry& entry : entries)
        sorted.push_back(std::move(texts[entry.index]));
    texts = std::move(sorted);
}

}  // namespace platform
