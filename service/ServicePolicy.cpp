#include "ServicePolicy.h"

#include <cstdlib>
#include <stdexcept>

#include "QuarvisServiceUnit.h"
#include "QuarvisUnitTemplate.h"
#include "platform/files.h"
#include "texts/service_host_words.h"
#include "texts/service_words.h"

const char* const DaemonAccount = "quarvis";

namespace {

constexpr const char* ProgramMark = "@PROGRAM@";
constexpr const char* EnvironmentLine = "@ENVIRONMENT@\n";

bool NeedsNoQuotes(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' || c == '-' ||
                           c == '+';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// One argument of a unit file line, double-quoted as systemd parses it: backslash and quote are
// escaped, '%' is doubled against specifier expansion and, in command lines, '$' against
// variable expansion. A line break cannot be written into a unit at all. A plain path stays
// bare, so that the unit of a packaged program reads as the package's own.
std::string QuoteForUnit(const std::string& text, bool commandLine) {
    if (NeedsNoQuotes(text)) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            throw std::runtime_error(Say(ServiceWords::UnitPathLineBreak, text));
        }
        if (c == '\\' || c == '"') {
            quoted += '\\';
        } else if (c == '%' || (commandLine && c == '$')) {
            quoted += c;
        }
        quoted += c;
    }
    return quoted + "\"";
}

void ReplaceOnce(std::string& text, const std::string& mark, const std::string& replacement) {
    const std::size_t at = text.find(mark);
    if (at == std::string::npos) {
        throw std::logic_error("unit template without " + mark);
    }
    text.replace(at, mark.size(), replacement);
}

}  // namespace

std::string SystemdUnitText(const std::string& programPath, const std::string& registryFile) {
    std::string text = QuarvisUnitTemplate;
    ReplaceOnce(text, ProgramMark, QuoteForUnit(programPath, true));
    // The daemon finds its installation through this file; an install run pointed elsewhere
    // must leave the service looking at the same place.
    ReplaceOnce(text, EnvironmentLine,
                registryFile.empty()
                    ? std::string()
                    : "Environment=" + QuoteForUnit("QUARVIS_HKLM=" + registryFile, false) + "\n");
    return text;
}

platform::ServiceIdentity QuarvisServiceIdentity() {
    platform::ServiceIdentity identity;
    identity.name = ServiceName;
    identity.displayName = ServiceDisplayName;
    identity.description = ServiceDescription();
    identity.words = HostWords();
    // A minute lets a mail server that is restarting come back without being hammered; a day
    // of quiet forgets earlier failures. The same policy as the unit's Restart=/RestartSec=.
    identity.recovery = {60, 24 * 60 * 60, true};
    const char* units = std::getenv("QUARVIS_SYSTEMD_DIR");
    identity.unitFolder = units && *units ? units : "/etc/systemd/system";
    identity.unitText = [] {
        const char* registry = std::getenv("QUARVIS_HKLM");
        return SystemdUnitText(platform::ProgramPath(), registry ? registry : "");
    };
    identity.daemonAccount = DaemonAccount;
    return identity;
}
