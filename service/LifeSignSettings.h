// The settings that make silence mean "nothing happened": the heartbeat mail, the gap between two
// change mails and the dead-man pings. Each is read afresh at every check; a value that does not
// parse leaves that one feature off and is reported naming its key, and never stops the change
// mails.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A span of time: digits, an optional blank and a unit (s, min, h, d, w, in any case), "90s",
// "10 min", "7d". Empty, "0" and every zero amount are off (0). nullopt when the text is none of
// these, or longer than a hundred years (a typo, and too long for the clocks to add safely).
std::optional<std::int64_t> ParseSpanSeconds(const std::string& text);

// A ping target: only http:// and https:// (any case) with a host. display is scheme and host
// alone: the rest of a ping URL works like a password (whoever has it can keep the dead-man
// quiet), and so do a user name and password in it, so logs and status show display only.
struct PingTarget {
    std::string url;
    std::string display;  // "https://hc.example.org"
};
// nullopt for an empty value (off) and for anything that is not such a URL (see problem).
std::optional<PingTarget> ParsePingUrl(const std::string& text, std::string* problem = nullptr);

struct LifeSignSettings {
    std::int64_t heartbeatSeconds = 0;  // 0: no heartbeat mail
    std::int64_t mailGapSeconds = 0;    // 0: every change mailed at once
    std::optional<PingTarget> ping;
    std::optional<PingTarget> failPing;
    // The values as the settings file holds them, for the status (URLs as their display form).
    std::string heartbeatText;
    std::string mailGapText;
    // One German sentence for each value that was refused, naming its key.
    std::vector<std::string> problems;
};

// Reads the four values from the settings file, without lines in the debug log (a check that
// finds nothing leaves the log as it always was).
LifeSignSettings ReadLifeSignSettings();

// Tells each refused value once, when it first appears, and again only after it was mended and
// broken anew: the checks run every few seconds, the administrator needs to read it once.
class SettingProblemsReport {
  public:
    using Reporter = std::function<void(const std::string& message)>;
    explicit SettingProblemsReport(Reporter report) : report_(std::move(report)) {}
    void Update(const std::vector<std::string>& problems);

  private:
    Reporter report_;
    std::vector<std::string> reported_;
};
