// The sender, recipient and server settings, checked as the mail will use them. One entry of "To"
// that is no mailbox, or that the limit of GetIni cut, must not cost the others their mail: such
// an entry is left out and reported, as a recipient that the server refused would be; only when
// no entry is usable does the mail fail.
#pragma once

#include <string>
#include <vector>

#include "platform/profile.h"

struct RecipientList {
    // The usable entries as the mail's "To"; empty when there is none.
    std::string usable;
    // One German sentence for every entry that gets no mail, naming it.
    std::vector<std::string> problems;
};

// From "To" as ReadSettingValue gives it. An entry that parses but lies across the limit is one
// the cut made, not the one stored ("u112@example" from "u112@example.com"): it counts as cut.
RecipientList RecipientsOf(const platform::ProfileValue& to);

// The mail's "To" for that list: the usable entries. With none, throws what the whole value gives:
// the cut error for a cut value, else the address error of the mail (empty, or not a mailbox).
std::string MailRecipients(const RecipientList& list, const platform::ProfileValue& to);

// One thing wrong with the sender, recipient or server setting, as a German sentence that names
// the field and the entry.
struct AddressSettingProblem {
    std::string text;
    bool blocksMail = true;  // false: an entry of "To" that is left out while others get the mail
};
// What is wrong with the three settings as given, in the order of the settings window: the sender
// that is no mailbox, the entries of "To" that get no mail (or that it has none), and a server
// field that is empty or holds no host name (a port or a URL typed into it, for example). A value
// that the limit of GetIni cut is named as such.
std::vector<AddressSettingProblem> AddressSettingProblems(const platform::ProfileValue& from,
                                                          const platform::ProfileValue& to,
                                                          const platform::ProfileValue& server);
// The sentence for a value other than "To" that the limit cut and that is therefore not used.
std::string CutSettingText(const std::string& section, const std::string& key,
                           const platform::ProfileValue& value);

// A value as typed or read whole, not cut.
platform::ProfileValue WholeValue(const std::string& text);
