/*
 * Words a collation failure. A failed attempt to open the collator gets the library's error name
 * inserted; every other attempt gets the fixed comparison sentence.
 */
#include "texts/collate_failures.h"

#include <string_view>

#include "texts/say.h"

namespace {

enum class CollateWords {
    Unavailable,       // %1 the collation library's error name
    ComparisonFailed,  // no details
};

std::string_view Words(CollateWords id) {
    switch (id) {
        case CollateWords::Unavailable:
            return "Sortierung nicht verfügbar: %1";
        case CollateWords::ComparisonFailed:
            return "Textvergleich fehlgeschlagen";
    }
    return {};
}

}  // namespace

std::string Say(const platform::CollateError& error) {
    if (error.Attempt() == platform::CollateAttempt::OpenCollator)
        return Say(CollateWords::Unavailable, error.Known().systemText);
    // Every attempt other than OpenCollator ends here, so the system text of those failures is not
    // shown.
    return Say(CollateWords::ComparisonFailed);
}
