/*
 * Builds the status command's text and exit status from the service's status record and a probe of
 * whether the service runs. StatusCommand reads the installation paths and the status file, then
 * probes the run state through the instance lock and the service manager. It hands both, with the
 * current time, to BuildStatusReport, which writes one labelled line per item and then picks the
 * exit status. Any exception prints a failure text and gives StatusFailed.
 */
#include "StatusCommand.h"

#include <cstdio>
#include <ctime>
#include <ostream>

#include "LoadFunctions.h"
#include "QuarvisServiceUnit.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/printable.h"
#include "platform/service_control.h"
#include "texts/failure_words.h"

namespace {

// A check may lag behind its interval by a check's own time; half a minute covers a slow mail
// dialogue, twice the interval one check that was skipped for a pause of the loop.
constexpr std::int64_t StaleAfterExtraSeconds = 30;

// A set time is shown in local time, an unset one as the caller's placeholder text.
std::string TimeOrNever(const std::optional<std::int64_t>& at, const char* never) {
    return at ? LocalTimeText(*at) : std::string(never);
}

// An empty setting value means the feature is off, so it is shown as "aus" rather than as a blank.
std::string OnOrOff(const std::string& value) {
    return value.empty() ? std::string("aus") : value;
}

// Each label is padded by its caller to the same width, so that the values form one column.
void Line(std::string& out, const char* label, const std::string& value) {
    out += label;
    out += value;
    out += '\n';
}

}  // namespace

// When the local time cannot be found, the raw seconds are shown instead, so the line never stays
// empty.
std::string LocalTimeText(std::int64_t secondsSince1970) {
    const auto zoned = platform::LocalTimeAt(static_cast<std::time_t>(secondsSince1970));
    if (!zoned)
        return std::to_string(secondsSince1970) + " s seit 1970 (UTC)";
    const platform::LocalDateTime& t = zoned->local;
    // The sign and the magnitude are split so that negative offsets print correctly: -90 minutes
    // gives magnitude 90, sign '-', and hours:minutes 01:30.
    const int offset = zoned->utcOffsetMinutes;
    const int magnitude = offset < 0 ? -offset : offset;
    // The format gives 26 characters for a four-digit year; snprintf cuts off wider values instead
    // of overflowing the buffer.
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return text;
}

StatusReport BuildStatusReport(const std::optional<ServiceStatusRecord>& status, ServiceRun run,
                               std::int64_t now) {
    StatusReport report;
    std::string& out = report.text;
    // Indexed by the numeric value of ServiceRun, so the order must stay NotRunning, Running,
    // Paused.
    static const char* const runTexts[] = {"l\xC3\xA4uft nicht", "l\xC3\xA4uft",
                                           "l\xC3\xA4uft, ist aber angehalten (keine Pr\xC3\xBC"
                                           "fungen)"};
    Line(out, "Dienst:                 ", runTexts[static_cast<int>(run)]);
    // Without a status file no check is known. The exit status is NotRunning when no service runs,
    // and Stale otherwise, since a running service has not yet reported.
    if (!status) {
        Line(out,
             "Letzte Pr\xC3\xBC"
             "fung:         ",
             "noch keine (keine Statusdatei " + StatusFilePath() + ")");
        report.exitStatus = run == ServiceRun::NotRunning ? StatusNotRunning : StatusStale;
        return report;
    }
    const ServiceStatusRecord& s = *status;
    // The outcome and its reason are appended only when a check took place.
    std::string check = TimeOrNever(s.lastCheck, "noch keine");
    if (s.lastCheck) {
        check += s.lastCheckGood ? ", in Ordnung" : ", fehlgeschlagen";
        if (!s.lastCheckProblem.empty())
            check += ": " + s.lastCheckProblem;
    }
    Line(out,
         "Letzte Pr\xC3\xBC"
         "fung:         ",
         check);
    std::string mail = TimeOrNever(s.lastMail, "noch keine");
    if (s.lastMail && !s.lastMailKind.empty())
        mail += " (" + s.lastMailKind + ")";
    Line(out, "Letzte Mail:            ", mail);
    for (const std::string& refused : s.refusedRecipients)
        Line(out, "                        ", refused);  // the refusal's own sentence
    Line(out, "Letzte \xC3\x84nderungsmail:   ", TimeOrNever(s.lastChangeMail, "noch keine"));
    if (s.changeHeldUntil)
        Line(out, "Wartende \xC3\x84nderung:      ",
             "wird wegen MailGap um " + LocalTimeText(*s.changeHeldUntil) + " gemeldet");
    Line(out, "Letzter Fehler:         ",
         s.lastError ? LocalTimeText(*s.lastError) + ": " + s.lastErrorText : "keiner");
    Line(out, "Dateien im Stand:       ",
         s.snapshotFiles ? std::to_string(*s.snapshotFiles) : std::string("unbekannt"));
    Line(out, "\xC3\x84nderungsmeldungen:     ",
         s.notifications.empty() ? "unbekannt" : s.notifications);
    Line(out, "QCheck:                 ", std::to_string(s.checkInterval) + " s");
    Line(out, "Heartbeat:              ", OnOrOff(s.heartbeat));
    Line(out, "MailGap:                ", OnOrOff(s.mailGap));
    Line(out, "PingUrl:                ", OnOrOff(s.pingUrl));
    Line(out, "PingFailUrl:            ", OnOrOff(s.pingFailUrl));
    for (const std::string& problem : s.settingProblems)
        Line(out, "Einstellungsfehler:     ", problem);

    // DecodeStatus gives 0 for a missing or unparsable CheckInterval; clamping to 1 keeps the
    // staleness window positive.
    const std::int64_t interval = s.checkInterval > 1 ? s.checkInterval : 1;
    // Precedence: not running beats a failed check, and a failed check beats staleness. With an
    // interval of 60, a check 200 s old exceeds 2*60+30=150 and is stale. So is a check stamped
    // more than 30 s in the future, as after a clock set back.
    if (run == ServiceRun::NotRunning) {
        report.exitStatus = StatusNotRunning;
    } else if (s.lastCheck && !s.lastCheckGood) {
        report.exitStatus = StatusFailed;
    } else if (!s.lastCheck || now - *s.lastCheck > 2 * interval + StaleAfterExtraSeconds ||
               now < *s.lastCheck - StaleAfterExtraSeconds) {
        report.exitStatus = StatusStale;
    } else {
        report.exitStatus = StatusGood;
    }
    return report;
}

ServiceRun ProbeServiceRun(const std::optional<ServiceStatusRecord>& status) {
    // Only asked when there is a lock file: the probe would otherwise make one, with the owner
    // of whoever asked.
    const std::string lockPath = DatabaseFileName + ".lock";
    // If the existing lock can still be acquired, no loop holds it, so no service runs.
    bool held = false;
    if (platform::FileExists(lockPath)) {
        held = !platform::InstanceLock::TryAcquire(lockPath).has_value();
    }
    if (!held)
        return ServiceRun::NotRunning;
    // Either source can report a pause: the service's own record or the service manager.
    const bool paused =
        (status && status->paused) || GetServiceState(ServiceName) == platform::ServicePaused;
    return paused ? ServiceRun::Paused : ServiceRun::Running;
}

int StatusCommand(std::ostream& out, std::ostream& err) {
    try {
        // Only the snapshot's path matters here: a settings file that is missing or unreadable is
        // the service's to report (and the status file then says so).
        ReadInstallPaths();
        // With no database path the status file cannot be located, so the installation is checked
        // to report what is missing.
        if (DatabaseFileName.empty())
            CheckInstallation();  // says what the installation key lacks
        const auto status = ReadStatusFile(StatusFilePath());
        const StatusReport report =
            BuildStatusReport(status, ProbeServiceRun(status), std::time(nullptr));
        // Flushed before returning, so the report is out before the process exits with the status.
        out << report.text << std::flush;
        return report.exitStatus;
    } catch (const std::exception& error) {
        // The failure text is printed in printable form, so control characters in an error message
        // cannot garble the terminal.
        err << platform::PrintableText(SayFailure(error)) << std::endl;
        return StatusFailed;
    }
}
