/*
 * Checks the sender, recipient and server settings and words each problem found. RecipientsOf
 * splits the To value into entries and sets aside a last entry that was cut short. Entries that
 * parse as mailboxes are kept in a comma-joined usable list, and the rest are worded as problems.
 * MailRecipients returns that list or throws when nothing usable is left. AddressSettingProblems
 * gathers the problems of all three settings. Each problem is flagged true for sender and server,
 * and for recipients only when no usable recipient remains.
 */
#include "AddressSettings.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "InstallPaths.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "mail/MailAddress.h"
#include "mail/ServerTextFilter.h"
#include "platform/text.h"
#include "texts/settings_words.h"

namespace {

const char* const ToKey = SettingOf(Setting::To).key;
const char* const ToSection = SettingOf(Setting::To).section;

// Host names as resolvers take them (underscores included, which Windows names may hold), an
// IPv4 address, or an IPv6 address with or without its brackets; not a port, a path or blanks.
bool IsServerName(const std::string& text) {
    // After the brackets are stripped, two or more colons send the text to the IPv6 test, which
    // allows only hex digits, colons and dots. Anything else must be at most 253 characters in
    // labels of 1 to 63 letters, digits, "-", "_" or non-ASCII bytes. So "smtp.example.com:25" and
    // "a..b" are refused.
    std::string_view name = text;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (std::count(name.begin(), name.end(), ':') >= 2)
        return name.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
    if (name.empty() || name.size() > 253)
        return false;
    std::size_t labelLength = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '.') {
            if (labelLength == 0)
                return false;
            labelLength = 0;
            continue;
        }
        const bool allowed = byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!allowed || ++labelLength > 63)
            return false;
    }
    return labelLength > 0 || name.size() > 1;  // a final dot names the root: "mail.example."
}

std::string Quoted(const std::string& entry) {
    // Built in steps: "\"" + text + "\"" trips a false -Wrestrict of the mingw g++ 12.
    std::string quoted(1, '"');
    quoted += ServerTextFilter().Printable(entry);
    quoted += '"';
    return quoted;
}

// Picks one of four wordings: whether the first lost entry was itself cut or was whole, and
// whether one or more entries were lost. With a cut entry, the "more" count is lost - 1, because
// the cut entry is counted in lost.
std::string CutEntriesText(const platform::ProfileValue& to, const std::string& firstLost,
                           bool firstLostIsCut, std::size_t lost) {
    const std::string cut = CutValueText(IniFileName, ToSection, ToKey, to.storedUnits);
    if (firstLostIsCut) {
        return lost > 1 ? Say(SettingsWords::CutRecipientAndMoreLost, cut, Quoted(firstLost),
                              std::to_string(lost - 1))
                        : Say(SettingsWords::CutRecipientLost, cut, Quoted(firstLost));
    }
    return lost > 1 ? Say(SettingsWords::WholeRecipientsLost, cut, Quoted(firstLost),
                          std::to_string(lost))
                    : Say(SettingsWords::WholeRecipientLost, cut, Quoted(firstLost));
}

}  // namespace

RecipientList RecipientsOf(const platform::ProfileValue& to) {
    std::vector<std::string> entries = SplitAddressList(to.text);
    RecipientList list;
    std::string cutEntry;
    std::size_t lost = 0;
    if (to.cut) {
        // Entries before the last one end at a separator before the limit and are whole; the
        // last one is whole only when the stored value has it the same.
        const std::vector<std::string> stored = SplitAddressList(to.stored);
        // Say the stored value splits into three entries and the cut text into two, and the second
        // differs from the stored second. That second entry is the cut one and is set aside, so
        // one entry stays. lost is 3 - 1 = 2, and the wording names the cut entry plus 1 more.
        const bool lastIsWhole = !entries.empty() && entries.size() <= stored.size() &&
                                 stored[entries.size() - 1] == entries.back();
        if (!lastIsWhole && !entries.empty()) {
            cutEntry = entries.back();
            entries.pop_back();
        }
        // When the last entry matches its stored form and every stored entry was read, lost is 0
        // and no problem is added, even though the value was cut.
        lost = stored.size() > entries.size() ? stored.size() - entries.size() : 0;
        if (lost > 0) {
            const std::string firstLost = cutEntry.empty() ? stored[entries.size()] : cutEntry;
            list.problems.push_back(CutEntriesText(to, firstLost, !cutEntry.empty(), lost));
        }
    }
    // The entry problems come first and the cut problems are appended after them, so the cut end
    // of the list is reported last.
    std::vector<std::string> problems;
    for (const std::string& entry : entries) {
        try {
            ParseMailbox(entry, kRecipientField);
        } catch (const std::exception& error) {
            problems.push_back(Say(SettingsWords::RecipientGetsNoMail, error.what()));
            continue;
        }
        list.usable += (list.usable.empty() ? "" : ", ") + entry;
    }
    // In the order of the field: the cut end of the list comes last.
    problems.insert(problems.end(), list.problems.begin(), list.problems.end());
    list.problems = std::move(problems);
    return list;
}

// When no entry is usable, a cut value throws the cut wording. An uncut value is parsed whole, and
// its text is returned if that parse passes.
std::string MailRecipients(const RecipientList& list, const platform::ProfileValue& to) {
    if (!list.usable.empty())
        return list.usable;
    if (to.cut) {
        throw CutSettingError(Say(SettingsWords::CutNoRecipientBefore,
                                  CutValueText(IniFileName, ToSection, ToKey, to.storedUnits)));
    }
    ParseMailboxList(to.text, kRecipientField);  // throws the address error of the whole value
    return to.text;
}

// An uncut value: the stored text equals the text read, and storedUnits counts its UTF-16 units.
platform::ProfileValue WholeValue(const std::string& text) {
    return {text, false, text, platform::Utf8ToUtf16(text).size()};
}

std::string CutSettingText(const std::string& section, const std::string& key,
                           const platform::ProfileValue& value) {
    return Say(SettingsWords::CutValueUnusedProblem,
               CutValueText(IniFileName, section, key, value.storedUnits));
}

std::vector<AddressSettingProblem> AddressSettingProblems(const platform::ProfileValue& from,
                                                          const platform::ProfileValue& to,
                                                          const platform::ProfileValue& server) {
    std::vector<AddressSettingProblem> problems;
    if (from.cut) {
        const SettingEntry& entry = SettingOf(Setting::From);
        problems.push_back({CutSettingText(entry.section, entry.key, from), true});
    } else {
        try {
            ParseMailbox(from.text, kSenderField);
        } catch (const std::exception& error) {
            problems.push_back({error.what(), true});
        }
    }
    const RecipientList recipients = RecipientsOf(to);
    const bool noRecipient = recipients.usable.empty();
    for (const std::string& problem : recipients.problems)
        problems.push_back({problem, noRecipient});
    // MailRecipients is called here only for its error, for instance when To is empty. Its result
    // is discarded.
    if (noRecipient && recipients.problems.empty()) {
        try {
            MailRecipients(recipients, to);
        } catch (const std::exception& error) {
            problems.push_back({error.what(), true});
        }
    }
    // At most one server problem is added, checked in the order cut, empty, then not a server
    // name.
    if (server.cut) {
        const SettingEntry& entry = SettingOf(Setting::SmtpServer);
        problems.push_back({CutSettingText(entry.section, entry.key, server), true});
    } else if (server.text.empty()) {
        problems.push_back({std::string(Words(SettingsWords::ServerEmpty)), true});
    } else if (!IsServerName(server.text)) {
        problems.push_back({Say(SettingsWords::ServerInvalid, Quoted(server.text)), true});
    }
    return problems;
}
