// The lines of the service's status ("--status", "/status"), each a whole line with its label;
// the labels are padded so that the values stand in one column.
#pragma once

#include <string_view>

#include "texts/say.h"

enum class StatusWords {
    Service,  // %1 one of the Run ids
    RunNotRunning,
    Running,
    RunPaused,
    NoStatusFile,  // %1 the status file's path
    LastCheckNever,
    // %1 the check's time, %2 the problem it met.
    LastCheckGood,
    LastCheckGoodProblem,
    LastCheckFailed,
    LastCheckFailedProblem,
    LastMailNever,
    LastMail,          // %1 the time
    LastMailKind,      // %1 the time, %2 which mail
    RefusedRecipient,  // %1 the refusal's own sentence, below the last mail
    LastChangeMailNever,
    LastChangeMail,  // %1 the time
    ChangeHeld,      // %1 the time it is mailed at
    LastErrorNone,
    LastError,  // %1 the time, %2 the error
    SnapshotFilesUnknown,
    SnapshotFiles,  // %1 the count
    NotificationsUnknown,
    Notifications,  // %1 as the service saw them
    CheckInterval,  // %1 QCheck's seconds
    // %1 the setting's value, or SettingOff.
    Heartbeat,
    MailGap,
    PingUrl,
    PingFailUrl,
    SettingOff,
    SettingProblem,  // %1 the problem's sentence
    // A time the system cannot show in local time: %1 the seconds since 1970.
    TimeInSeconds,
};
std::string_view Words(StatusWords id);
