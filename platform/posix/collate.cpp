// The snapshot order: the user's locale, letter case and nothing else ignored (ICU secondary
// strength: accents still count, "Straße" equals "STRASSE").
#include "platform/collate.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <cstring>
#include <memory>

#include "../portable/sort_order.h"

namespace platform {
namespace {

[[noreturn]] void ThrowCollateError(CollateAttempt attempt, UErrorCode status) {
    throw CollateError(attempt, Facts{.subject = {},
                                      .details = {},
                                      .code = static_cast<long>(status),
                                      .systemText = u_errorName(status)});
}

std::unique_ptr<icu::Collator> CreateCollator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !collator) {
        ThrowCollateError(CollateAttempt::OpenCollator, status);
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

}  // namespace

int CompareTextIgnoreCase(std::string_view left, std::string_view right) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ThreadCollator().compareUTF8(Piece(left), Piece(right), status);
    if (U_FAILURE(status))
        ThrowCollateError(CollateAttempt::Compare, status);
    return static_cast<int>(result);
}

int CompareInSortOrder(std::string_view left, std::string_view right) {
    const int ignoringCase = CompareTextIgnoreCase(left, right);
    return ignoringCase != 0 ? ignoringCase : left.compare(right);
}

namespace portable {

// Sort keys of all texts in one buffer, compared bytewise: a key computed once is far cheaper
// than the collator on each of the n log n pairs.
std::vector<std::size_t> SortOrderOfTexts(
    std::size_t count, const std::function<std::string_view(std::size_t)>& textAt) {
    icu::Collator& collator = ThreadCollator();
    PathList keys;
    keys.Reserve(count);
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
            ThrowCollateError(CollateAttempt::Compare, status);
        int32_t length =
            collator.getSortKey(utf16.data(), units, key.data(), static_cast<int32_t>(key.size()));
        if (length > static_cast<int32_t>(key.size())) {
            key.resize(static_cast<std::size_t>(length));
            length = collator.getSortKey(utf16.data(), units, key.data(), length);
        }
        keys.Append(std::string_view(reinterpret_cast<const char*>(key.data()),
                                     static_cast<std::size_t>(length)));
    }
    return PositionsSortedBy(count, [&](std::size_t a, std::size_t b) {
        const int byKey = keys[a].compare(keys[b]);
        if (byKey != 0)
            return byKey < 0;
        return textAt(a) < textAt(b);
    });
}

}  // namespace portable
}  // namespace platform
