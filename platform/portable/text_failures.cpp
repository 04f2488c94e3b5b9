// The failures of the text facilities (collate.h, datetime.h, text.h): their attempts' names in
// what(), for a programmer.
#include <utility>

#include "platform/collate.h"
#include "platform/datetime.h"
#include "platform/text.h"

namespace platform {

CollateError::CollateError(CollateAttempt attempt, Facts facts)
    : Failure(attempt == CollateAttempt::OpenCollator ? "open the collator" : "compare texts",
              std::move(facts)),
      attempt_(attempt) {}

DateTimeError::DateTimeError(DateTimeAttempt attempt, Facts facts)
    : SystemError(attempt == DateTimeAttempt::FormatDate ? "format date" : "format time",
                  std::move(facts)),
      attempt_(attempt) {}

ConversionFailure::ConversionFailure(ConversionAttempt attempt, Facts facts)
    : Failure("convert text", std::move(facts)), attempt_(attempt) {}

}  // namespace platform
