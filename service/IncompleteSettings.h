// A service whose settings cannot produce a mail (no sender, recipient or server, an address
// that does not parse) or that watches no folder keeps running and checks nothing useful: the
// administrator of a fresh installation would never hear of it. The report says so once when
// that state begins, again when what is missing changes, and once when it ends.
// Settings that cost some of the mail without stopping it (an entry of "To" left out) and values
// that the limit of GetIni cut are told at every check instead, until they are mended.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The settings file's state as the service sees it, read afresh, one German sentence each.
struct SettingsReview {
    // What keeps the service from mailing at all, in the order of the settings window; every
    // missing or unusable setting named, not only the first.
    std::vector<std::string> missing;
    // Told at every check: the entries of "To" that get no mail while the others do, and every
    // value cut by the limit (naming section, key and limit).
    std::vector<std::string> everyCheck;
};
SettingsReview ReviewSettings();

// ReviewSettings().missing; empty when nothing is missing.
std::vector<std::string> MissingSettings();

// The missing settings' sentences, one after the other, as the reports of them list them.
std::string SentencesText(const std::vector<std::string>& sentences);

class IncompleteSettingsReport {
  public:
    // begins: true while something is missing, false for the message that all is set now.
    using Reporter = std::function<void(const std::string& message, bool begins)>;
    explicit IncompleteSettingsReport(Reporter report) : report_(std::move(report)) {}

    // The outcome of one check.
    void Update(const std::vector<std::string>& missing);

  private:
    Reporter report_;
    std::vector<std::string> missing_;
};
