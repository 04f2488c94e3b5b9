/*
 * Maps each ServiceHostText id to the German text for installing, uninstalling or running the
 * service and for the captions of its messages. Returned views point at literals, and unlisted
 * values give an empty view.
 */
#include "platform/report_texts.h"

namespace platform {

std::string_view Words(ServiceHostText id) {
    switch (id) {
        case ServiceHostText::InstallFailed:
            // The escaped quotes put the service name %1 and the error %2 in quotation marks in
            // the shown text.
            return "Service \"%1\" konnte nicht installiert werden; Fehler: \"%2\"";
        case ServiceHostText::UninstallFailed:
            return "Service \"%1\" konnte nicht deinstalliert werden; Fehler: \"%2\"";
        case ServiceHostText::Installed:
            return "Service erfolgreich installiert";
        case ServiceHostText::Uninstalled:
            return "Service erfolgreich deinstalliert";
        case ServiceHostText::ExecuteFailed:
            return "Service fehlgeschlagen bei execute:%1";
        case ServiceHostText::UnknownError:
            return "Unbekannter Fehler";
        case ServiceHostText::UnknownErrorInline:
            // Same words as UnknownError but lowercase, for use inside another sentence.
            return "unbekannter Fehler";
        case ServiceHostText::ErrorCaption:
            return "Fehler";
        case ServiceHostText::InformationCaption:
            return "Information";
    }
    return {};
}

}  // namespace platform
