/*
 * Platform-side catalog of the two collation sentences; Unavailable keeps %1 for the library's
 * error name.
 */
#include "platform/report_texts.h"

namespace platform {

std::string_view Words(CollateText id) {
    switch (id) {
        case CollateText::Unavailable:
            return "Sortierung nicht verfügbar: %1";
        case CollateText::ComparisonFailed:
            return "Textvergleich fehlgeschlagen";
    }
    return {};
}

}  // namespace platform
