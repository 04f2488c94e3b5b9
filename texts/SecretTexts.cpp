/*
 * Maps the one listed SecretText id to its German text; any other value yields an empty view.
 */
#include "platform/report_texts.h"

namespace platform {

std::string_view Words(SecretText id) {
    switch (id) {
        case SecretText::NotAvailable:
            return "Kennwortschutz durch das Betriebssystem ist hier nicht verfügbar";
    }
    return {};
}

}  // namespace platform
