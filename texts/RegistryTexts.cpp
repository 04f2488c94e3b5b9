/*
 * Maps each RegistryText id to the German template for a failed registry step. The texts are
 * literals, so the returned views stay valid, and an unlisted value yields an empty view.
 */
#include "platform/report_texts.h"

namespace platform {

std::string_view Words(RegistryText id) {
    switch (id) {
        case RegistryText::NotText:
            return "Ungültiger Datentyp für '%1'";
        case RegistryText::KeyNotOpened:
            return "Registrierungsschlüssel %1 kann nicht geöffnet werden";
        case RegistryText::KeyNotCreated:
            return "Registrierungsschlüssel %1 kann nicht angelegt werden";
        case RegistryText::KeyNotDeleted:
            return "Registrierungsschlüssel %1 kann nicht gelöscht werden";
        case RegistryText::ValueNotRead:
            return "Registrierungswert %1 nicht lesbar";
        case RegistryText::ValueNotWritten:
            // %1 is the value and %2 the key it was to be written into; no slot for the system's
            // reason follows.
            return "Registrierungswert %1 in %2 kann nicht geschrieben werden";
        case RegistryText::SubKeysNotRead:
            return "Unterschlüssel nicht lesbar";
        case RegistryText::RootFileFailed:
            // Only this text and ValueRefused carry a %2 for the cause; the others name just the
            // key or the value.
            return "Registrierungsdatei %1: %2";
        case RegistryText::ValueRefused:
            return "Registrierungswert '%1': %2";
    }
    return {};
}

}  // namespace platform
