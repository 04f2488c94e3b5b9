/*
 * Words a failure to format a date or a time, with the system's text inserted after the sentence.
 */
#include "texts/datetime_failures.h"

#include <string_view>

#include "texts/say.h"

namespace {

enum class DateTimeWords {
    DateUnformattable,  // %1 the system's text
    TimeUnformattable,  // %1 the system's text
};

std::string_view Words(DateTimeWords id) {
    switch (id) {
        case DateTimeWords::DateUnformattable:
            return "Datum nicht formatierbar: %1";
        case DateTimeWords::TimeUnformattable:
            return "Uhrzeit nicht formatierbar: %1";
    }
    return {};
}

}  // namespace

std::string Say(const platform::DateTimeError& error) {
    // FormatDate picks the date sentence, and every other attempt is worded as a time failure.
    // Either way %1 takes the system's text, so a date failure reads "Datum nicht formatierbar: "
    // followed by it.
    return Say(error.Attempt() == platform::DateTimeAttempt::FormatDate
                   ? DateTimeWords::DateUnformattable
                   : DateTimeWords::TimeUnformattable,
               error.Known().systemText);
}
