// The sender and recipient settings: RFC 5321 mailboxes with an optional display name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mail/MailMessage.h"
#include "texts/mail_words.h"

// The fields as the settings window labels them; errors about an address name them.
inline const std::string kSenderField{Words(MailWords::SenderField)};
inline const std::string kRecipientField{Words(MailWords::RecipientField)};

// A sender or recipient setting: "addr" or "Name <addr>", addr an RFC 5321 mailbox.
struct Mailbox {
    std::string displayName;     // without enclosing quotes; empty when none is given
    std::string address;         // local-part@domain, as it goes into MAIL FROM / RCPT TO
    bool needsSmtpUtf8 = false;  // the address holds non-ASCII characters (RFC 6531)
};

// The display name of "Name <addr>" from the text before the '<': trimmed, without its quotes.
std::string DisplayNameOf(std::string_view beforeAngle);

// Throws SmtpError naming the field for an empty text, anything that is not one mailbox (blanks,
// '<', '>', control characters or parameters in the address), and text that is not UTF-8.
Mailbox ParseMailbox(const std::string& text, const std::string& fieldName);
// The entries of a list of addresses separated by "," or ";", each trimmed; empty entries are
// dropped. A separator inside quotes or angle brackets belongs to its entry.
std::vector<std::string> SplitAddressList(std::string_view text);
// Every entry of such a list as a mailbox; throws as ParseMailbox does, naming the first entry
// that is none, and when the list holds no entry at all.
std::vector<Mailbox> ParseMailboxList(const std::string& text, const std::string& fieldName);
// The sender and every recipient of the message, checked before the connection is made.
void CheckMailAddresses(const MailMessage& message);
