/*
 * Turns the status record into "Key=Value" lines and back. EncodeStatus writes the keys in a fixed
 * order: an optional time only when it is set, and a list as one repeated key per entry.
 * DecodeStatus matches each line's key against a table of setters that fill a fresh record, so
 * line order does not matter; a repeated single-valued key keeps its last value. The file is read
 * and written at the path given by StatusFilePath.
 */
#include "StatusFile.h"

#include <charconv>
#include <functional>

#include "LoadFunctions.h"
#include "base/text_lines.h"
#include "platform/files.h"
#include "platform/printable.h"

namespace {

// One line per value: whatever a value holds is written printable, so that an error text with a
// line break cannot forge a line of its own.
void Put(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += '=';
    // Values go out in printable form, so a value can never end its line early.
    out += platform::PrintableText(value);
    out += "\r\n";
}
// An unset time writes no line, so decoding leaves that field unset.
void PutTime(std::string& out, const char* key, const std::optional<std::int64_t>& value) {
    if (value)
        Put(out, key, std::to_string(*value));
}

// The whole text must be a number: "", "12x" or a value out of range all give nullopt.
template <typename Number>
std::optional<Number> NumberOf(const std::string& text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::string EncodeStatus(const ServiceStatusRecord& s) {
    std::string out;
    Put(out, "FirstStart", std::to_string(s.firstStart));
    Put(out, "CheckInterval", std::to_string(s.checkInterval));
    Put(out, "Updated", std::to_string(s.updated));
    // Flags are written as "1" or "0"; on reading, anything but "1" counts as false.
    Put(out, "Paused", s.paused ? "1" : "0");
    PutTime(out, "LastCheck", s.lastCheck);
    // LastCheckGood is only meaningful when there was a check, so it is written only alongside
    // LastCheck.
    if (s.lastCheck)
        Put(out, "LastCheckGood", s.lastCheckGood ? "1" : "0");
    if (!s.lastCheckProblem.empty())
        Put(out, "LastCheckProblem", s.lastCheckProblem);
    PutTime(out, "LastMail", s.lastMail);
    if (!s.lastMailKind.empty())
        Put(out, "LastMailKind", s.lastMailKind);
    for (const std::string& refused : s.refusedRecipients)
        Put(out, "RefusedRecipient", refused);
    PutTime(out, "LastChangeMail", s.lastChangeMail);
    PutTime(out, "ChangeHeldUntil", s.changeHeldUntil);
    PutTime(out, "LastError", s.lastError);
    if (!s.lastErrorText.empty())
        Put(out, "LastErrorText", s.lastErrorText);
    if (s.snapshotFiles)
        Put(out, "SnapshotFiles", std::to_string(*s.snapshotFiles));
    // These settings are always written, even when empty, and an empty value reads back as an
    // empty string.
    Put(out, "Notifications", s.notifications);
    Put(out, "Heartbeat", s.heartbeat);
    Put(out, "MailGap", s.mailGap);
    Put(out, "PingUrl", s.pingUrl);
    Put(out, "PingFailUrl", s.pingFailUrl);
    for (const std::string& problem : s.settingProblems)
        Put(out, "SettingProblem", problem);
    return out;
}

ServiceStatusRecord DecodeStatus(const std::string& bytes) {
    ServiceStatusRecord s;
    using Setter = std::function<void(const std::string&)>;
    // A time that does not parse resets its field to unset rather than keeping an earlier value.
    const auto time = [](std::optional<std::int64_t>& field) -> Setter {
        return [&field](const std::string& v) { field = NumberOf<std::int64_t>(v); };
    };
    const auto text = [](std::string& field) -> Setter {
        return [&field](const std::string& v) { field = v; };
    };
    const auto list = [](std::vector<std::string>& field) -> Setter {
        return [&field](const std::string& v) { field.push_back(v); };
    };
    const auto flag = [](bool& field) -> Setter {
        return [&field](const std::string& v) { field = v == "1"; };
    };
    // The setters hold references into s, so the table is only used before s is returned. Plain
    // numbers fall back to 0 on bad input, while optional times and the file count become unset.
    const struct {
        const char* key;
        Setter set;
    } fields[] = {
        {"FirstStart",
         [&s](const std::string& v) { s.firstStart = NumberOf<std::int64_t>(v).value_or(0); }},
        {"CheckInterval",
         [&s](const std::string& v) { s.checkInterval = NumberOf<int>(v).value_or(0); }},
        {"Updated",
         [&s](const std::string& v) { s.updated = NumberOf<std::int64_t>(v).value_or(0); }},
        {"Paused", flag(s.paused)},
        {"LastCheck", time(s.lastCheck)},
        {"LastCheckGood", flag(s.lastCheckGood)},
        {"LastCheckProblem", text(s.lastCheckProblem)},
        {"LastMail", time(s.lastMail)},
        {"LastMailKind", text(s.lastMailKind)},
        {"RefusedRecipient", list(s.refusedRecipients)},
        {"LastChangeMail", time(s.lastChangeMail)},
        {"ChangeHeldUntil", time(s.changeHeldUntil)},
        {"LastError", time(s.lastError)},
        {"LastErrorText", text(s.lastErrorText)},
        {"SnapshotFiles",
         [&s](const std::string& v) { s.snapshotFiles = NumberOf<std::uint64_t>(v); }},
        {"Notifications", text(s.notifications)},
        {"Heartbeat", text(s.heartbeat)},
        {"MailGap", text(s.mailGap)},
        {"PingUrl", text(s.pingUrl)},
        {"PingFailUrl", text(s.pingFailUrl)},
        {"SettingProblem", list(s.settingProblems)},
    };
    for (const std::string& line : base::SplitLines(bytes)) {
        // The line is split at its first '=', so a value may itself hold '='. Lines without one
        // are skipped.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        // Unknown keys match no entry and are ignored.
        for (const auto& field : fields) {
            if (key == field.key) {
                // List setters append, so each repeated RefusedRecipient or SettingProblem line
                // adds one entry.
                field.set(line.substr(equals + 1));
                break;
            }
        }
    }
    return s;
}

std::string StatusFilePath() {
    return DatabaseFileName + ".status";
}

// A missing file means the service never ran; errors while reading an existing file propagate to
// the caller.
std::optional<ServiceStatusRecord> ReadStatusFile(const std::string& path) {
    if (!platform::FileExists(path))
        return std::nullopt;
    return DecodeStatus(platform::ReadFileBytes(path));
}

void WriteStatusFile(const std::string& path, const ServiceStatusRecord& status) {
    // Errors from the atomic write are not caught here but propagate to the caller.
    platform::WriteFileAtomic(path, EncodeStatus(status));
}
