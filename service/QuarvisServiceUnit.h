// The service object: the monitoring loop and the quarantine comparison (QuarvisServiceUnit.cpp).
// Its other members lie in files of their own: the change mail (ChangeMail.cpp), the heartbeat
// mail (HeartbeatMail.cpp), the SMTP debug handlers (SmtpDebugLog.cpp) and the install handlers'
// registry entries (ServiceRegistration.cpp); the status file, MailGap, heartbeat clock and
// pings are LifeSigns'. The host (Windows service control manager or POSIX daemon) only
// starts, stops and pauses it through platform::ServiceContext.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ChangeBurst.h"
#include "IncompleteSettings.h"
#include "LifeSigns.h"
#include "MailSettings.h"
#include "ServiceRegistration.h"
#include "UnreadableFolders.h"
#include "mail/SmtpClient.h"
#include "platform/change_watch.h"
#include "platform/eventlog.h"
#include "platform/service_host.h"

// What a check that found a change saw: the full paths (as listed) that came and went, each in
// snapshot order. Compared exactly, so a rename that only changes letter case is one removed and
// one added path; a path listed twice counts twice. Only the first MaxChangeLines paths of each
// kind are kept, the rest only counted: the mail shows no more, and the first check of a large
// tree would otherwise hold every path a second time.
struct QuarantineChanges {
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::size_t notKept = 0;  // changes beyond the two lists
};

class TServiceQuarvis {
  public:
    TServiceQuarvis();
    ~TServiceQuarvis();
    TServiceQuarvis(const TServiceQuarvis&) = delete;
    TServiceQuarvis& operator=(const TServiceQuarvis&) = delete;

    // Debug mode of the service, read from the settings when the loop starts.
    bool Debug = false;

    // Left empty, the pause between two passes waits on the host (requests) and the change
    // watch. Tests set it to run passes without waiting; the pause then notices no change.
    std::function<void(std::uint32_t milliseconds)> WaitBetweenPasses;
    // The loop's monotonic clock in milliseconds; tests give it a clock of their own, which
    // their host advances as it waits.
    std::function<std::uint64_t()> Now;
    // Tests lower the limit of watched folders through this.
    platform::ChangeWatchOptions WatchOptions;

    // The monitoring loop; returns when the host asks it to terminate, throws on every error.
    // A write that the service's sandbox refused ends it with an error that names the folder and
    // the remedy.
    void ServiceExecute(platform::ServiceContext& context);

    // What the loop reads once when it starts: the installation paths and the debug mode; also
    // warns when others may read the settings file. The loop and a single check ("--once") both
    // begin with it.
    void ReadStartSettings();
    // One check: compare the folder with the snapshot and, on a change, mail it and store the
    // new snapshot. Throws on every error, as the loop does.
    void RunCheck();
    // "--once": one check with the status file and the pings, ignoring MailGap; a failure is
    // kept in the status and pinged before it is thrown on.
    void RunSingleCheck();

    // True when the watched folder holds exactly the files of the snapshot. On a difference the
    // fresh listing is kept until StoreNewSnapshot: the snapshot is replaced only once the change
    // has been mailed, so a failed mail is sent again at the next start instead of being lost.
    bool CompareQuarantine();
    void StoreNewSnapshot();

    // True when the last check could not read the watched folder or one of its subfolders.
    bool LastCheckMissedFolders() const { return unreadableFolders.AnyUnreadable(); }

    // Filled by CompareQuarantine: what changed since the snapshot; empty when nothing did.
    QuarantineChanges LastChanges;

    void SendMail(const std::string& mFrom, const std::string& mTo, const std::string& mSubject,
                  const std::string& mMessage, const std::string& mSMTPServer,
                  const std::string& mTLSIndex, const std::string& mSMTPPort,
                  const std::string& mUsername, const std::string& mPassword,
                  const MailLogin& mLogin = {});

    // Debug handlers of the SMTP client.
    void IdSMTPConnected();
    void IdSMTPDisconnected();
    void IdSMTPFailedRecipient(const std::string& address);
    void IdSMTPStatus(const std::string& statusText);
    void IdSMTPTLSNotAvailable();
    void IdSMTPWork();
    // A login without TLS to another computer: reported once per run of the service, not with
    // every mail.
    void IdSMTPCleartextLogin(const std::string& mechanism, const std::string& host);

    // Registry entries of an install / uninstall run.
    void ServiceAfterInstall();
    void ServiceAfterUninstall();

  private:
    void RunLoop(platform::ServiceContext& context);
    void RunLoopWithRemedies(platform::ServiceContext& context);
    // Mails the change and stores the new snapshot; false when a stop cut the mail off.
    bool MailChangeAndStore();
    void MailChange();
    // RunCheck's steps; RunCheck adds the error that ends them to the debug log.
    void CheckAndMail();
    // The not-configured notice when its state changes; left-out recipients and cut values at
    // every check.
    // Returns the missing settings.
    std::vector<std::string> ReportSettingsProblems();
    // The "still watching" mail, with the mail settings read as for a change.
    void MailHeartbeat();
    std::vector<std::string> RefusedRecipientTexts() const;
    // How changes are noticed, for the status.
    std::string NotificationsText() const;
    // Why a check that raised no error still counts as failed; empty when it was good.
    std::string CheckProblem(const std::vector<std::string>& missingSettings) const;
    void DebugLog(const std::string& message) const;
    void ReadDebugSetting();
    int ReadCheckInterval() const;
    // SIGHUP: QCheck and Debug read again, and said so in the system log and the debug log.
    int ReloadStartSettings();

    // The host of the running loop, asked by the mail dialogue whether a stop has arrived.
    platform::ServiceContext* runningContext = nullptr;
    // The recipients the server refused while the mail went to the others, with its replies.
    std::vector<std::pair<std::string, SmtpReply>> refusedRecipients;
    void ReportRefusedRecipients() const;

    // The pause between two passes: a second, less when a notified change falls due; control
    // requests end it at once.
    void PauseBetweenPasses(platform::ServiceContext& context, ChangeBurst& burst);
    // Watches the folder that the checks list, from the start and after every check (the
    // setting may change while the service runs).
    void FollowWatchedFolder(const std::string& folder);
    bool TakeWatchedChanges();
    void ReportWatchSwitchedOff();
    std::unique_ptr<platform::ChangeWatch> changeWatch;
    bool changeWatchOffReported = false;
    bool notificationsWanted = true;  // "QNotify"=N leaves only the timed checks
    // The folder that the last check listed.
    std::string checkedFolder;

    std::unique_ptr<SmtpClient> IdSMTP;
    bool cleartextLoginReported = false;
    // The comparison's state between CompareQuarantine and StoreNewSnapshot: the listing and
    // the positions of its entries in the snapshot order.
    void ForgetNewSnapshot();
    bool newSnapshotPending = false;
    std::string newSnapshotPath;
    platform::PathList newSnapshot;
    std::vector<std::size_t> newSnapshotOrder;
    // An unreadable folder and settings that cannot give a mail are both blind spots, told on
    // the same channels: an error when one begins, a notice when it ends.
    static void ReportUnreadableOrIncomplete(const std::string& message, bool begins);
    UnreadableFolderReport unreadableFolders{ReportUnreadableOrIncomplete};
    IncompleteSettingsReport incompleteSettings{ReportUnreadableOrIncomplete};

    // The files that the last check listed (the heartbeat mail and the status name them).
    std::uint64_t lastListedFiles = 0;
    bool singleCheck = false;
    // The loop's status file, heartbeat, MailGap, pings and word to the service manager.
    LifeSigns lifeSigns{
        [](const std::string& message) { platform::ReportErrorEvent(ServiceName, message); },
        [this](const std::string& message, bool everyone) {
            if (everyone)
                platform::ReportErrorEvent(ServiceName, message);
            DebugLog("Service | " + message);
        }};
    // When the change that MailGap holds back may be mailed (Now); none while nothing waits.
    std::optional<std::uint64_t> heldChangeDue;
};
