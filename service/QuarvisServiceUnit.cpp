#include "QuarvisServiceUnit.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "LoadFunctions.h"
#include "SnapshotComparison.h"
#include "SnapshotFile.h"
#include "TextConversion.h"
#include "mail/ChangeList.h"
#include "mail/SendOneMail.h"
#include "mail/SmtpError.h"
#include "platform/clock.h"
#include "platform/collate.h"
#include "platform/eventlog.h"
#include "platform/files.h"
#include "platform/printable.h"
#include "platform/text.h"
#include "texts/failure_words.h"
#include "texts/service_words.h"

namespace {

constexpr std::uint32_t PauseMilliseconds = 1000;

}  // namespace

TServiceQuarvis::TServiceQuarvis() : Now(platform::TickCountMilliseconds) {
    SmtpEvents events;
    events.onConnected = [this] { IdSMTPConnected(); };
    events.onDisconnected = [this] { IdSMTPDisconnected(); };
    events.onFailedRecipient = [this](const std::string& address, const SmtpReply& reply) {
        IdSMTPFailedRecipient(address);
        refusedRecipients.emplace_back(address, reply);
    };
    events.onStatus = [this](const std::string& statusText) { IdSMTPStatus(statusText); };
    events.onTlsNotAvailable = [this] { IdSMTPTLSNotAvailable(); };
    events.onWork = [this] { IdSMTPWork(); };
    events.onCleartextLogin = [this](const std::string& mechanism, const std::string& host) {
        IdSMTPCleartextLogin(mechanism, host);
    };
    IdSMTP = std::make_unique<SmtpClient>(std::move(events));
}

TServiceQuarvis::~TServiceQuarvis() = default;

void TServiceQuarvis::DebugLog(const std::string& message) const {
    if (Debug) {
        WriteLog(message, TagMessage);
    }
}

// Under the systemd unit's sandbox everything but the daemon's own state and log folders is
// read-only; "Read-only file system" alone sends the administrator looking for a broken disk.
[[noreturn]] static void ThrowWithReadOnlyRemedy(const std::string& message) {
    std::string folder;
    std::string setting;
    for (const auto& [key, path] :
         {std::pair<const char*, const std::string&>{"Database", DatabaseFileName},
          {"LogDir", LogFileName}}) {
        const std::size_t separator = path.find_last_of("/\\");
        const std::string parent =
            separator == std::string::npos ? path : path.substr(0, separator);
        if (!parent.empty() && message.find(parent) != std::string::npos) {
            folder = parent;
            setting = key;
            break;
        }
    }
    if (folder.empty()) {
        throw std::runtime_error(Say(ServiceWords::ReadOnlyElsewhere, message));
    }
    throw std::runtime_error(
        Say(ServiceWords::ReadOnlyFolder, message, folder, setting, std::string(ServiceName)));
}

void TServiceQuarvis::ServiceExecute(platform::ServiceContext& context) {
    try {
        RunLoopWithRemedies(context);
    } catch (const std::exception& error) {
        lifeSigns.CheckFailed(platform::PrintableText(SayFailure(error)));
        throw;
    }
}

void TServiceQuarvis::RunLoopWithRemedies(platform::ServiceContext& context) {
    try {
        RunLoop(context);
    } catch (const platform::SystemError& error) {
        if (platform::IsReadOnlyFileSystemError(error.Code())) {
            ThrowWithReadOnlyRemedy(SayFailure(error));
        }
        throw;
    } catch (const InOutError& error) {
        if (platform::IsReadOnlyFileSystemError(error.Code())) {
            ThrowWithReadOnlyRemedy(SayFailure(error));
        }
        throw;
    }
}

void TServiceQuarvis::RunLoop(platform::ServiceContext& context) {
    ReadStartSettings();
    // Watched from the start, so that a file dropped before the first timed check is not left
    // waiting for it. Both read without the settings' debug line: the log of a service that
    // sees no change stays as it always was. Set up before "QCheck" is read, so that the line
    // of that read tells an observer that the watch is in place.
    notificationsWanted =
        platform::ToUpper(ReadSettingWithoutLogLine(Setting::Notifications)) != "N";
    FollowWatchedFolder(ReadSettingWithoutLogLine(Setting::WatchedFolder));
    int interval = ReadCheckInterval();
    lifeSigns.Start(interval, false);
    context.whilePaused = [this] { lifeSigns.Paused(); };
    context.pausedTickMilliseconds = lifeSigns.AliveTickMilliseconds();
    // The mail dialogue asks the host whether a stop has arrived while it waits on the server.
    runningContext = &context;
    struct Forget {
        platform::ServiceContext*& context;
        ~Forget() { context = nullptr; }
    } forget{runningContext};
    ChangeBurst burst;
    int counter = 0;
    heldChangeDue.reset();
    while (!context.Terminated()) {
        ++counter;
        lifeSigns.Alive();
        const bool notified = burst.Due(Now());
        const bool heldMailDue = heldChangeDue && Now() >= *heldChangeDue;
        if (counter >= interval || notified || heldMailDue) {
            // "QCheck" is the longest time between two checks, whatever started the last one.
            counter = 0;
            burst.Clear();
            if (notified) {
                DebugLog("Service | Änderung gemeldet: Prüfung vorgezogen");
            }
            RunCheck();
            FollowWatchedFolder(checkedFolder);
            // What came while the listing ran may be missing from it. Asking also lets a watch
            // whose top folder went without a word set itself up again.
            if (TakeWatchedChanges()) {
                burst.Notice(Now());
            }
        }
        // A stop that ended a check is carried out now, not after one more pause.
        if (!context.StopRequested()) {
            PauseBetweenPasses(context, burst);
        }
        context.ProcessRequests();
        lifeSigns.ReportPings();
        // No check runs while paused; what changed meanwhile is checked as soon as it ends.
        const bool resumed = context.TakeResumed();
        if (resumed) {
            lifeSigns.Resumed();
        }
        if (resumed && TakeWatchedChanges()) {
            burst.CheckAt(Now());
        }
        if (context.TakeReloadRequest()) {
            interval = ReloadStartSettings();
        }
    }
    lifeSigns.Stopping();
}

void TServiceQuarvis::PauseBetweenPasses(platform::ServiceContext& context, ChangeBurst& burst) {
    std::uint64_t now = Now();
    const std::uint64_t end = now + PauseMilliseconds;
    for (;;) {
        std::uint64_t until = burst.Pending() ? std::min(end, burst.DueAt()) : end;
        if (heldChangeDue) {
            until = std::min(until, std::max(now, *heldChangeDue));
        }
        if (now >= until) {
            return;
        }
        if (WaitBetweenPasses) {
            WaitBetweenPasses(static_cast<std::uint32_t>(until - now));
            return;
        }
        const platform::WaitHandle signal =
            changeWatch ? changeWatch->Handle() : platform::WaitHandle{};
        const auto wake = context.WaitForRequestOr(signal, static_cast<std::uint32_t>(until - now));
        if (wake != platform::ServiceContext::WakeReason::Signalled) {
            return;
        }
        const bool changed = TakeWatchedChanges();
        now = Now();
        if (changed) {
            burst.Notice(now);
        }
    }
}

void TServiceQuarvis::FollowWatchedFolder(const std::string& folder) {
    if (changeWatch && changeWatch->Folder() == folder) {
        return;
    }
    changeWatch.reset();  // one set of watches at a time: they count against a system limit
    if (folder.empty() || !notificationsWanted) {
        return;  // an empty path lists nothing either
    }
    changeWatch = platform::WatchChanges(folder, WatchOptions);
    ReportWatchSwitchedOff();
}

bool TServiceQuarvis::TakeWatchedChanges() {
    if (!changeWatch) {
        return false;
    }
    const bool changed = changeWatch->TakeChanges();
    // A folder made while the service runs may reach the system's limit.
    ReportWatchSwitchedOff();
    return changed;
}

void TServiceQuarvis::ReportWatchSwitchedOff() {
    // Once per run: the administrator learns of it and of the remedy; repeating it at every
    // check would only bury the log.
    if (changeWatch->Active() || changeWatchOffReported) {
        return;
    }
    changeWatchOffReported = true;
    platform::ReportInformationEvent(ServiceName, "Keine Änderungsmeldungen des Systems für " +
                                                      changeWatch->Folder() + ": " +
                                                      changeWatch->InactiveReason() +
                                                      ". Der Dienst prüft weiter alle QCheck "
                                                      "Sekunden.");
}

void TServiceQuarvis::ReadStartSettings() {
    // Reads the paths, and says which key, value or file is wrong before anything uses them.
    CheckInstallation();
    // A run killed while it replaced the snapshot or the settings left its temporary file.
    platform::RemoveStaleTemporaryFiles(DatabaseFileName);
    platform::RemoveStaleTemporaryFiles(IniFileName);
    ReadDebugSetting();
    WarnIfSettingsReadableByOthers();
}

void TServiceQuarvis::ReadDebugSetting() {
    Debug = ReadDebugMode();
    DebugEnabled = Debug;
}

int TServiceQuarvis::ReadCheckInterval() const {
    return TextToInt(ReadSetting(Setting::CheckInterval, Reader::Service));
}

int TServiceQuarvis::ReloadStartSettings() {
    CheckSettingsFile();  // a missing file would read as the defaults, without a word
    ReadDebugSetting();
    const int interval = ReadCheckInterval();
    const std::string notice = "Einstellungen neu gelesen: QCheck=" + std::to_string(interval) +
                               ", Debug=" + (Debug ? "Y" : "N");
    platform::ReportInformationEvent(ServiceName, notice);
    DebugLog("Service | " + notice);
    return interval;
}

void TServiceQuarvis::RunCheck() {
    try {
        CheckAndMail();
    } catch (const std::exception& error) {
        // The debug log is where an administrator follows a check: it ends with why the check
        // failed, not at "OnDisconnected". A log that cannot be written must not hide the error.
        try {
            DebugLog("Service | Prüfung abgebrochen: " + SayFailure(error));
        } catch (const std::exception&) {
        }
        throw;
    }
}

std::vector<std::string> TServiceQuarvis::ReportSettingsProblems() {
    const SettingsReview review = ReviewSettings();
    incompleteSettings.Update(review.missing);
    // Each of these costs mail while the service seems to run well: told at every check until
    // it is mended.
    for (const std::string& problem : review.everyCheck) {
        platform::ReportErrorEvent(ServiceName, problem);
        DebugLog("Service | " + problem);
    }
    lifeSigns.MailSettingProblems(review.everyCheck);
    return review.missing;
}

void TServiceQuarvis::CheckAndMail() {
    // Gone since the start, every setting would read as empty and be reported as missing: the
    // file is named first, and alone.
    CheckSettingsFile();
    const std::vector<std::string> missing = ReportSettingsProblems();
    lifeSigns.ReadSettings();
    heldChangeDue.reset();
    DebugLog("Service | Start Execute");
    if (!CompareQuarantine()) {
        if (lifeSigns.HoldsChangeMail()) {
            // The snapshot stays as it is: the check at the gap's end collects this change and
            // whatever follows it into one mail.
            const std::int64_t seconds = lifeSigns.HeldForSeconds();
            heldChangeDue = Now() + static_cast<std::uint64_t>(seconds > 0 ? seconds : 0) * 1000;
            DebugLog("Service | MailGap: die Änderung wird in " + std::to_string(seconds) +
                     " s gemeldet");
        } else if (!MailChangeAndStore()) {
            return;
        }
    }
    // A service that cannot mail yet says so already; a heartbeat would only fail on it.
    if (missing.empty() && lifeSigns.HeartbeatDue()) {
        try {
            MailHeartbeat();
        } catch (const platform::NetworkAborted&) {
            DebugLog("Service | Mail abgebrochen: der Dienst wird beendet");
            return;
        } catch (const SmtpQuitError&) {
            lifeSigns.HeartbeatAccepted(RefusedRecipientTexts());
            throw;
        }
        lifeSigns.HeartbeatAccepted(RefusedRecipientTexts());
    }
    const std::string problem = CheckProblem(missing);
    lifeSigns.CheckDone(problem.empty(), problem, lastListedFiles, NotificationsText());
    DebugLog("Service | Execute");
}

bool TServiceQuarvis::MailChangeAndStore() {
    try {
        MailChange();
    } catch (const platform::NetworkAborted&) {
        // Stopped while the mail server kept us waiting: the snapshot stays as it was, so
        // the next start sends the change; nothing is lost.
        DebugLog("Service | Mail abgebrochen: der Dienst wird beendet");
        return false;
    } catch (const SmtpQuitError&) {
        // The server has the mail, only the goodbye failed. Sending it again after the
        // restart would be a duplicate, so the snapshot is stored before the error is raised.
        StoreNewSnapshot();
        lifeSigns.ChangeMailAccepted(RefusedRecipientTexts());
        throw;
    }
    StoreNewSnapshot();
    lifeSigns.ChangeMailAccepted(RefusedRecipientTexts());
    return true;
}

void TServiceQuarvis::RunSingleCheck() {
    singleCheck = true;
    // QCheck only tells the status how old a check may be; "--once" never failed on it.
    int interval = 10;
    try {
        interval = TextToInt(ReadSetting(Setting::CheckInterval, Reader::Service));
    } catch (const std::exception&) {
    }
    lifeSigns.Start(interval, true);
    try {
        RunCheck();
    } catch (const std::exception& error) {
        lifeSigns.CheckFailed(platform::PrintableText(SayFailure(error)));
        throw;
    }
    lifeSigns.FinishPings();
}

std::vector<std::string> TServiceQuarvis::RefusedRecipientTexts() const {
    std::vector<std::string> texts;
    for (const auto& [address, reply] : refusedRecipients)
        texts.push_back(platform::PrintableText(RefusedRecipientText(address, reply)));
    return texts;
}

std::string TServiceQuarvis::NotificationsText() const {
    if (singleCheck)
        return "keine (--once)";
    if (!notificationsWanted)
        return "aus (QNotify=N), nur die Prüfung alle QCheck Sekunden";
    if (!changeWatch)
        return "aus (kein Ordner)";
    if (!changeWatch->Active())
        return "aus: " + platform::PrintableText(changeWatch->InactiveReason());
    return "an";
}

std::string TServiceQuarvis::CheckProblem(const std::vector<std::string>& missingSettings) const {
    if (!missingSettings.empty()) {
        std::string problem = "nicht vollständig eingerichtet:";
        for (const std::string& sentence : missingSettings)
            problem += " " + sentence;
        return problem;
    }
    if (LastCheckMissedFolders())
        return "der überwachte Ordner oder ein Unterordner war nicht lesbar";
    return {};
}

bool TServiceQuarvis::CompareQuarantine() {
    CheckSettingsFile();  // gone since the start, every setting would read as empty
    LastChanges = {};
    ForgetNewSnapshot();
    const std::string snapshotPath = DatabaseFileName;
    // Read before the folder is listed: the file's buffer may grow to twice its size while it is
    // read, and that peak should not coincide with the listing.
    platform::PathList stored;
    if (platform::FileExists(snapshotPath)) {
        stored = ReadSnapshot(snapshotPath);
    } else {
        WriteSnapshot(snapshotPath, stored, {});
    }
    // However "QPath" is written, the same folder gives the same entries.
    const std::string folder =
        platform::NormalPathSpelling(ReadSetting(Setting::WatchedFolder, Reader::Service));
    stored = RespelledBelow(folder, std::move(stored));

    platform::PathList listed;
    // An unchanged folder lists what the snapshot holds: room for that and a little more, so
    // the buffer is not moved about while it fills.
    listed.Reserve(stored.size() + stored.size() / 8 + 64,
                   stored.TextBytes() + stored.TextBytes() / 8 + 4096);
    std::vector<platform::UnreadableFolder> unreadable;
    checkedFolder = folder;
    if (platform::DirectoryExists(folder)) {
        // A stop need not wait for a large tree. What was listed up to it is no picture of the
        // folder: nothing is compared, stored or mailed, and the next start checks afresh.
        const bool complete = ListFiles(
            platform::NormalPathSpelling(ReadSetting(Setting::WatchedFolder, Reader::Service)),
            listed, "*.*", true, unreadable,
            [this] { return runningContext != nullptr && runningContext->StopRequested(); });
        if (!complete) {
            DebugLog(
                "Service | Pr\xC3\xBC"
                "fung abgebrochen: der Dienst wird beendet");
            return true;
        }
        // Below a folder that could not be read nothing is known: its stored entries stay.
        listed = WithStoredBelowBlindSpots(unreadable, stored, std::move(listed));
    } else {
        DebugLog("Service | Compare: Directory not valid!");
        // Still a folder without files for the comparison, but no longer a silent one. An empty
        // path names no folder to read: the not-configured notice tells of it.
        if (!folder.empty()) {
            const int error = platform::FolderListingError(folder);
            unreadable.push_back({folder, error != 0 ? error : ENOENT});
        }
    }
    unreadableFolders.Update(folder, unreadable);
    lastListedFiles = listed.size();

    SnapshotDifference difference = DifferenceOf(listed, stored);
    if (difference.Unchanged())
        return true;
    std::vector<std::size_t> order = SortOrderAfterChange(listed, stored, difference);
    const auto keep = [this](const std::vector<std::size_t>& positions,
                             const platform::PathList& paths, std::vector<std::string>& kept) {
        const std::size_t count = std::min(positions.size(), MaxChangeLines);
        for (std::size_t index = 0; index < count; ++index)
            kept.emplace_back(paths[positions[index]]);
        LastChanges.notKept += positions.size() - count;
    };
    keep(difference.added, listed, LastChanges.added);
    keep(difference.removed, stored, LastChanges.removed);
    newSnapshotPending = true;
    newSnapshotPath = snapshotPath;
    newSnapshot = std::move(listed);
    newSnapshotOrder = std::move(order);
    return false;
}

void TServiceQuarvis::ReportUnreadableOrIncomplete(const std::string& message, bool begins) {
    // A blind spot that begins is an error; one that ends, a notice.
    if (begins) {
        platform::ReportErrorEvent(ServiceName, message);
    } else {
        platform::ReportInformationEvent(ServiceName, message);
    }
}

void TServiceQuarvis::StoreNewSnapshot() {
    if (!newSnapshotPending) {
        return;
    }
    WriteSnapshot(newSnapshotPath, newSnapshot, newSnapshotOrder);
    ForgetNewSnapshot();
}

void TServiceQuarvis::ForgetNewSnapshot() {
    newSnapshotPending = false;
    newSnapshot.Clear();
    std::vector<std::size_t>().swap(newSnapshotOrder);
}
