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
#include "texts/status_words.h"

namespace {

// A check may lag behind its interval by a check's own time; half a minute covers a slow mail
// dialogue, twice the interval one check that was skipped for a pause of the loop.
constexpr std::int64_t StaleAfterExtraSeconds = 30;

std::string OnOrOff(const std::string& value) {
    return value.empty() ? Say(StatusWords::SettingOff) : value;
}

void Line(std::string& out, const std::string& line) {
    out += line;
    out += '\n';
}

}  // namespace

std::string LocalTimeText(std::int64_t secondsSince1970) {
    const auto zoned = platform::LocalTimeAt(static_cast<std::time_t>(secondsSince1970));
    if (!zoned)
        return Say(StatusWords::TimeInSeconds, std::to_string(secondsSince1970));
    const platform::LocalDateTime& t = zoned->local;
    const int offset = zoned->utcOffsetMinutes;
    const int magnitude = offset < 0 ? -offset : offset;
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
    static const StatusWords runTexts[] = {StatusWords::RunNotRunning, StatusWords::Running,
                                           StatusWords::RunPaused};
    Line(out, Say(StatusWords::Service, Say(runTexts[static_cast<int>(run)])));
    if (!status) {
        Line(out, Say(StatusWords::NoStatusFile, StatusFilePath()));
        report.exitStatus = run == ServiceRun::NotRunning ? StatusNotRunning : StatusStale;
        return report;
    }
    const ServiceStatusRecord& s = *status;
    if (!s.lastCheck) {
        Line(out, Say(StatusWords::LastCheckNever));
    } else if (s.lastCheckProblem.empty()) {
        Line(out, Say(s.lastCheckGood ? StatusWords::LastCheckGood : StatusWords::LastCheckFailed,
                      LocalTimeText(*s.lastCheck)));
    } else {
        Line(out, Say(s.lastCheckGood ? StatusWords::LastCheckGoodProblem
                                      : StatusWords::LastCheckFailedProblem,
                      LocalTimeText(*s.lastCheck), s.lastCheckProblem));
    }
    if (!s.lastMail) {
        Line(out, Say(StatusWords::LastMailNever));
    } else if (s.lastMailKind.empty()) {
        Line(out, Say(StatusWords::LastMail, LocalTimeText(*s.lastMail)));
    } else {
        Line(out, Say(StatusWords::LastMailKind, LocalTimeText(*s.lastMail), s.lastMailKind));
    }
    for (const std::string& refused : s.refusedRecipients)
        Line(out, Say(StatusWords::RefusedRecipient, refused));
    Line(out, s.lastChangeMail ? Say(StatusWords::LastChangeMail, LocalTimeText(*s.lastChangeMail))
                               : Say(StatusWords::LastChangeMailNever));
    if (s.changeHeldUntil)
        Line(out, Say(StatusWords::ChangeHeld, LocalTimeText(*s.changeHeldUntil)));
    Line(out, s.lastError
                  ? Say(StatusWords::LastError, LocalTimeText(*s.lastError), s.lastErrorText)
                  : Say(StatusWords::LastErrorNone));
    Line(out, s.snapshotFiles ? Say(StatusWords::SnapshotFiles, std::to_string(*s.snapshotFiles))
                              : Say(StatusWords::SnapshotFilesUnknown));
    Line(out, s.notifications.empty() ? Say(StatusWords::NotificationsUnknown)
                                      : Say(StatusWords::Notifications, s.notifications));
    Line(out, Say(StatusWords::CheckInterval, std::to_string(s.checkInterval)));
    Line(out, Say(StatusWords::Heartbeat, OnOrOff(s.heartbeat)));
    Line(out, Say(StatusWords::MailGap, OnOrOff(s.mailGap)));
    Line(out, Say(StatusWords::PingUrl, OnOrOff(s.pingUrl)));
    Line(out, Say(StatusWords::PingFailUrl, OnOrOff(s.pingFailUrl)));
    for (const std::string& problem : s.settingProblems)
        Line(out, Say(StatusWords::SettingProblem, problem));

    const std::int64_t interval = s.checkInterval > 1 ? s.checkInterval : 1;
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
    bool held = false;
    if (platform::FileExists(lockPath)) {
        held = !platform::InstanceLock::TryAcquire(lockPath).has_value();
    }
    if (!held)
        return ServiceRun::NotRunning;
    const bool paused =
        (status && status->paused) || GetServiceState(ServiceName) == platform::ServicePaused;
    return paused ? ServiceRun::Paused : ServiceRun::Running;
}

int StatusCommand(std::ostream& out, std::ostream& err) {
    try {
        // Only the snapshot's path matters here: a settings file that is missing or unreadable is
        // the service's to report (and the status file then says so).
        ReadInstallPaths();
        if (DatabaseFileName.empty())
            CheckInstallation();  // says what the installation key lacks
        const auto status = ReadStatusFile(StatusFilePath());
        const StatusReport report =
            BuildStatusReport(status, ProbeServiceRun(status), std::time(nullptr));
        out << report.text << std::flush;
        return report.exitStatus;
    } catch (const std::exception& error) {
        err << platform::PrintableText(SayFailure(error)) << std::endl;
        return StatusFailed;
    }
}
