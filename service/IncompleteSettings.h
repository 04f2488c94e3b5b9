// A service whose settings cannot produce a mail (no sender, recipient or server, an address
// that does not parse) or that watches no folder keeps running and checks nothing useful: the
// administrator of a fresh installation would never hear of it. The report says so once when
// that state begins, again when what is missing changes, and once when it ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What the settings file lacks for a working service, one German sentence each, in the order
// of the settings window; empty when nothing is missing. Reads the file afresh.
std::vector<std::string> MissingSettings();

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
