/*
 * Platform-side catalog holding the one conversion sentence, which takes no placeholder.
 */
#include "platform/report_texts.h"

namespace platform {

std::string_view Words(ConversionText id) {
    switch (id) {
        case ConversionText::TooLong:
            return "Text zu lang für die Umwandlung";
    }
    return {};
}

}  // namespace platform
