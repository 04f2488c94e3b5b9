// The service's status file beside the snapshot ("<Database>.status"): what "--status" and
// "/status" show, and the times that the mail clocks keep across a restart. Replaced whole and
// atomically after every check, like the snapshot. It holds no secret (ping URLs as scheme and
// host only, error texts as the event log has them), so any local administrator tool may read
// it: lines "Key=Value", UTF-8, times in seconds since 1970 (UTC), a key given once per entry of
// a list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ServiceStatusRecord {
    // The installation's first start: the heartbeat counts from it until the first mail.
    std::int64_t firstStart = 0;
    int checkInterval = 0;  // "QCheck" of the running service, for how old a check may be
    std::int64_t updated = 0;
    bool paused = false;

    std::optional<std::int64_t> lastCheck;
    bool lastCheckGood = false;
    std::string lastCheckProblem;  // why the last check counts as failed

    std::optional<std::int64_t> lastMail;        // change or heartbeat mail accepted
    std::string lastMailKind;                    // "Änderung" or "Lebenszeichen"
    std::vector<std::string> refusedRecipients;  // of the last mail: "address: reply"
    std::optional<std::int64_t> lastChangeMail;
    std::optional<std::int64_t> changeHeldUntil;  // a change waiting for MailGap

    std::optional<std::int64_t> lastError;
    std::string lastErrorText;

    std::optional<std::uint64_t> snapshotFiles;
    std::string notifications;  // a German phrase: on, off by setting, off with the reason
    std::string heartbeat;      // the settings as the service took them, for the status
    std::string mailGap;
    std::string pingUrl;  // scheme and host
    std::string pingFailUrl;
    std::vector<std::string> settingProblems;
};

std::string EncodeStatus(const ServiceStatusRecord& status);
// Unknown keys and values that do not parse are skipped: an older or newer program's file still
// gives what it can.
ServiceStatusRecord DecodeStatus(const std::string& bytes);

// "<Database>.status" of the installation whose paths were read last.
std::string StatusFilePath();
// nullopt when there is no status file yet (the service never ran); throws when it cannot be
// read.
std::optional<ServiceStatusRecord> ReadStatusFile(const std::string& path);
void WriteStatusFile(const std::string& path, const ServiceStatusRecord& status);
