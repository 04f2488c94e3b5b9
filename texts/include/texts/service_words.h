// The monitoring service's own sentences (the texts of its reports that are no file's): the
// event log, the debug log after its "Service | " prefix, the status file's problem and the
// service's registration.
#pragma once

#include <string_view>

#include "texts/say.h"

enum class ServiceWords {
    // A write that the systemd unit's sandbox refused, after the error it ended: %1 the error.
    ReadOnlyElsewhere,  // the path lies outside the daemon's own folders
    ReadOnlyFolder,     // %2 the folder, %3 its setting ("Database", "LogDir"), %4 the unit

    // The service's description in the service list: %1 the maker's web address.
    Description,
    // "/install" on POSIX: %1 the program's path, which holds a line break.
    UnitPathLineBreak,

    // Folders of the watched tree that cannot be read, and again can: %1 the folder, %2 the
    // system's text of why not.
    WatchedFolderUnreadable,
    WatchedFolderReadable,  // %1; also the watched folder that is gone meanwhile
    SubfolderUnreadable,
    SubfolderReadable,  // %1
    SubfolderVanished,  // %1

    // The settings without which no change is mailed.
    FolderSettingEmpty,
    // %1 the sentences of what is missing, each followed by the next after a space.
    NotSetUpReport,            // the event when the service first finds it so
    NotSetUpProblem,           // the status file's last error of each such check
    SetUpReport,               // the event when all is there again
    FoldersUnreadableProblem,  // the status file's last error of a check that missed folders

    // The change notifications as the status shows them.
    NotificationsSingleCheck,
    NotificationsUnwanted,
    NotificationsNoFolder,
    NotificationsOff,  // %1 why the system gives none
    NotificationsOn,
    // The event once notifications are off: %1 the folder, %2 why.
    WatchSwitchedOff,

    // The event and debug line of SIGHUP: %1 QCheck's seconds, %2 Debug's "Y" or "N".
    SettingsReread,
    // Debug lines of the loop.
    ChangeNotified,     // a notification brought the check forward
    CheckAborted,       // %1 the error that ended the check
    CheckStopped,       // a stop ended the folder's listing
    MailStopped,        // a stop ended the mail's dialogue
    MailGapHolds,       // %1 the seconds until the held change is mailed
    StopWaitsForReply,  // %1 the most seconds the stop waits for the server's answer
    // The stored snapshot holds more entries than a listing can.
    SnapshotTooManyFiles,
};
std::string_view Words(ServiceWords id);
