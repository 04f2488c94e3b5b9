#include "texts/conversion_failures.h"

#include <string_view>

#include "texts/say.h"

namespace {

enum class ConversionWords {
    TooLong,  // no details
};

std::string_view Words(ConversionWords id) {
    switch (id) {
        case ConversionWords::TooLong:
            return "Text zu lang für die Umwandlung";
    }
    return {};
}

}  // namespace

std::string Say(const platform::ConversionFailure&) {
    // Converting fails for one reason only: a text longer than the system takes.
    return Say(ConversionWords::TooLong);
}
