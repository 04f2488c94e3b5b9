/*
 * Words a refused change watch in German. Say(WatchRefusal) picks one of four sentences by the
 * refusal's reason and fills it from the refusal's facts: the subject and two details for a
 * reached limit, the system's text otherwise.
 */
#include <string_view>

#include "texts/change_watch_failures.h"
#include "texts/say.h"

namespace {

enum class ChangeWatchWords {
    LimitReached,     // %1 the sysctl setting, %2 its limit, %3 the value to raise it to
    NotifierFailed,   // %1 the system's text
    NoNotifications,  // %1 the system's text of the refusal
    EventFailed,      // %1 the system's text
};

std::string_view Words(ChangeWatchWords id) {
    switch (id) {
        case ChangeWatchWords::LimitReached:
            // %1 appears three times and is filled with the same setting name each time. For
            // subject s and details {"8192", "16384"} the text starts "die Grenze s (8192) ist
            // erreicht; erhöhen mit "sysctl -w s=16384"".
            return "die Grenze %1 (%2) ist erreicht; erhöhen mit \"sysctl -w %1=%3\" und dauerhaft "
                   "mit einer Zeile \"%1=%3\" in /etc/sysctl.d/";
        case ChangeWatchWords::NotifierFailed:
            return "inotify: %1";
        case ChangeWatchWords::NoNotifications:
            return "das Dateisystem meldet keine Änderungen (%1)";
        case ChangeWatchWords::EventFailed:
            return "%1";
    }
    return {};
}

// Gives an empty string for an index past the details, so a refusal with fewer than two details
// still gets its sentence, with empty placeholders.
std::string Detail(const platform::Facts& facts, std::size_t index) {
    return index < facts.details.size() ? facts.details[index] : std::string();
}

}  // namespace

std::string Say(const platform::WatchRefusal& refusal) {
    using platform::ChangeWatchRefusal;
    const platform::Facts& facts = refusal.facts;
    switch (refusal.reason) {
        case ChangeWatchRefusal::None:
            // No refusal yields an empty string rather than a sentence.
            return {};
        case ChangeWatchRefusal::LimitReached:
            return Say(ChangeWatchWords::LimitReached, facts.subject, Detail(facts, 0),
                       Detail(facts, 1));
        case ChangeWatchRefusal::NotifierFailed:
            return Say(ChangeWatchWords::NotifierFailed, facts.systemText);
        case ChangeWatchRefusal::NoNotifications:
            return Say(ChangeWatchWords::NoNotifications, facts.systemText);
        case ChangeWatchRefusal::EventFailed:
            return Say(ChangeWatchWords::EventFailed, facts.systemText);
    }
    // Reached only for a reason outside the enumerators.
    return {};
}
