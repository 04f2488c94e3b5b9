/*
 * Platform-side catalog of two change-watch sentences, worded like LimitReached and
 * NoNotifications of the texts-side catalog.
 */
#include "platform/report_texts.h"

namespace platform {

std::string_view Words(ChangeWatchText id) {
    switch (id) {
        case ChangeWatchText::LimitReached:
            return "die Grenze %1 (%2) ist erreicht; erhöhen mit \"sysctl -w %1=%3\" und dauerhaft "
                   "mit einer Zeile \"%1=%3\" in /etc/sysctl.d/";
        case ChangeWatchText::NoNotifications:
            return "das Dateisystem meldet keine Änderungen (%1)";
    }
    return {};
}

}  // namespace platform
