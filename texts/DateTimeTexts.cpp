/*
 * Platform-side date and time sentences; unlike the texts-side ones they have no placeholder for
 * the system's text.
 */
#include "platform/report_texts.h"

namespace platform {

std::string_view Words(DateTimeText id) {
    switch (id) {
        case DateTimeText::DateUnformattable:
            return "Datum nicht formatierbar";
        case DateTimeText::TimeUnformattable:
            return "Uhrzeit nicht formatierbar";
    }
    return {};
}

}  // namespace platform
