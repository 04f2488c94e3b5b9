/*
 * Checks the sender and recipient settings and turns them into Mailbox values: an optional display
 * name and an address whose local part and domain are checked character by character.
 * ParseMailboxList splits a list with SplitAddressList and hands each entry to ParseMailbox, which
 * runs IsLocalPart and IsDomain. Both of those set the same needsSmtpUtf8 flag when they pass over
 * non-ASCII bytes. Every refusal is an SmtpError that names the field, with the offending text
 * made printable.
 */
#include "mail/MailAddress.h"

#include <string_view>
#include <utility>

#include "base/text_lines.h"
#include "mail/ServerTextFilter.h"
#include "mail/SmtpError.h"
#include "platform/printable.h"
#include "texts/mail_words.h"

namespace {

// RFC 5321 4.5.3.1: local part 64 octets, a path 256 with its angle brackets.
constexpr std::size_t kLongestLocalPart = 64;
// 256 for the path less its two angle brackets.
constexpr std::size_t kLongestAddress = 254;
constexpr std::size_t kLongestDomainLabel = 63;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when the text is UTF-8 without a character that changes the display.
bool IsShownAsItIs(const std::string& text) {
    // Used on the whole address and the display name, so UTF-8 validity and control characters are
    // judged here, not in the per-character checks.
    return platform::PrintableText(text) == text;
}

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// atext of RFC 5322 as RFC 5321 takes it for a Dot-string.
bool IsAtomCharacter(char c) {
    return IsAsciiLetterOrDigit(c) ||
           std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Dot-string: atoms separated by single dots. Quoted-string: qtextSMTP and quoted pairs, but
// without blanks and angle brackets, which sloppy servers take for the end of the path.
bool IsLocalPart(std::string_view local, bool& nonAscii) {
    if (local.empty() || local.size() > kLongestLocalPart) {
        return false;
    }
    // A lone '"' is not quoted (size 1) and then fails the atom check, since '"' is no atom
    // character.
    const bool quoted = local.size() >= 2 && local.front() == '"' && local.back() == '"';
    std::string_view rest = quoted ? local.substr(1, local.size() - 2) : local;
    // True at the start and after each dot; a dot seen while it is still true is a leading or
    // doubled dot.
    bool atomStart = true;
    while (!rest.empty()) {
        const char c = rest.front();
        std::size_t length = 1;
        if (static_cast<unsigned char>(c) >= 0x80) {
            nonAscii = true;  // UTF-8, checked as a whole by the caller
        } else if (quoted) {
            // A backslash pair takes two characters, so an escaped quote or backslash does not end
            // or break the quoted text.
            if (c == '\\' && rest.size() >= 2 && rest[1] > ' ' && rest[1] < 0x7F &&
                rest[1] != '<' && rest[1] != '>') {
                length = 2;
            } else if (c <= ' ' || c >= 0x7F || c == '"' || c == '\\' || c == '<' || c == '>') {
                return false;
            }
        } else if (c == '.') {
            if (atomStart) {
                return false;  // leading or double dot
            }
            atomStart = true;
            rest.remove_prefix(1);
            continue;
        } else if (!IsAtomCharacter(c)) {
            return false;
        }
        atomStart = false;
        rest.remove_prefix(length);
    }
    // Refuses a trailing dot in a Dot-string; a quoted local part may be empty inside its quotes
    // ("\"\"").
    return quoted || !atomStart;
}

bool IsIpv4Literal(std::string_view text) {
    int parts = 0;
    while (parts < 4) {
        std::size_t digits = 0;
        int value = 0;
        // At most three digits per part, so "1234" stops after "123" and then fails the dot check;
        // "010" is taken as 10.
        while (digits < text.size() && IsDigit(text[digits]) && digits < 3) {
            value = value * 10 + (text[digits] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255) {
            return false;
        }
        text.remove_prefix(digits);
        ++parts;
        if (parts < 4) {
            if (text.empty() || text.front() != '.') {
                return false;
            }
            text.remove_prefix(1);
        }
    }
    // Text after the fourth number, such as a fifth part or a port, makes the literal invalid.
    return text.empty();
}

// Domain, or an address literal in brackets ("[192.0.2.1]", "[IPv6:2001:db8::1]").
bool IsDomain(std::string_view domain, bool& nonAscii) {
    if (domain.size() >= 2 && domain.front() == '[' && domain.back() == ']') {
        const std::string_view literal = domain.substr(1, domain.size() - 2);
        // After "IPv6:" only the characters are checked: any non-empty run of hex digits, colons
        // and dots is taken.
        if (literal.compare(0, 5, "IPv6:") == 0) {
            const std::string_view address = literal.substr(5);
            return !address.empty() &&
                   address.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
        }
        return IsIpv4Literal(literal);
    }
    if (domain.empty()) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        // Without a further dot, find returns npos, so min makes the last label run to the end of
        // the domain.
        const std::size_t end = std::min(domain.find('.', start), domain.size());
        std::string_view label = domain.substr(start, end - start);
        // An empty label refuses a leading, trailing or doubled dot.
        if (label.empty() || label.size() > kLongestDomainLabel || label.front() == '-' ||
            label.back() == '-') {
            return false;
        }
        while (!label.empty()) {
            if (static_cast<unsigned char>(label.front()) >= 0x80) {
                nonAscii = true;  // UTF-8, checked as a whole by the caller
            } else if (!IsAsciiLetterOrDigit(label.front()) && label.front() != '-') {
                return false;
            }
            label.remove_prefix(1);
        }
        if (end == domain.size()) {
            return true;
        }
        start = end + 1;
    }
}

[[noreturn]] void ThrowInvalidAddress(const std::string& fieldName, std::string_view text) {
    // The refused text goes through the server text filter so that the error message shows no raw
    // control characters.
    throw SmtpError(Say(MailWords::InvalidAddress, fieldName, ServerTextFilter().Printable(text)));
}

[[noreturn]] void ThrowNoAddress(const std::string& fieldName) {
    throw SmtpError(Say(MailWords::NoAddress, fieldName));
}

}  // namespace

std::string DisplayNameOf(std::string_view beforeAngle) {
    std::string name = base::Trim(beforeAngle);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
    }
    return name;
}

std::vector<std::string> SplitAddressList(std::string_view text) {
    std::vector<std::string> entries;
    bool quoted = false;
    bool inAngle = false;
    std::size_t start = 0;
    // Runs one step past the end so that the last entry is flushed like the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || (!quoted && !inAngle && (text[i] == ',' || text[i] == ';'))) {
            std::string entry = base::Trim(text.substr(start, i - start));
            if (!entry.empty()) {
                entries.push_back(std::move(entry));
            }
            start = i + 1;
        } else if (quoted && text[i] == '\\' && i + 1 < text.size()) {
            ++i;  // a quoted pair: the next character is text, a quote included
        } else if (text[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && (text[i] == '<' || text[i] == '>')) {
            // A '>' ends the angle part, so separators after it split again.
            inAngle = text[i] == '<';
        }
    }
    return entries;
}

std::vector<Mailbox> ParseMailboxList(const std::string& text, const std::string& fieldName) {
    std::vector<Mailbox> mailboxes;
    for (const std::string& entry : SplitAddressList(text)) {
        mailboxes.push_back(ParseMailbox(entry, fieldName));
    }
    // A text of only separators and blanks, such as " ; , ", yields no entry and is refused like
    // an empty field.
    if (mailboxes.empty()) {
        ThrowNoAddress(fieldName);
    }
    return mailboxes;
}

Mailbox ParseMailbox(const std::string& text, const std::string& fieldName) {
    const std::string trimmed = base::Trim(text);
    if (trimmed.empty()) {
        ThrowNoAddress(fieldName);
    }
    Mailbox mailbox;
    std::string_view address = trimmed;
    if (trimmed.back() == '>') {
        // The last '<' opens the address; any earlier one stays in the name and is refused there.
        const auto open = trimmed.rfind('<');
        if (open == std::string::npos) {
            ThrowInvalidAddress(fieldName, text);
        }
        // Drops the '<' and the final '>': for "Ann <a@b>" open is 4 and the nine characters give
        // "a@b".
        address = std::string_view(trimmed).substr(open + 1, trimmed.size() - open - 2);
        std::string name = DisplayNameOf(std::string_view(trimmed).substr(0, open));
        // The name goes into the From/To header: no line breaks, no other controls, no brackets
        // that would make a second address of it.
        if (!IsShownAsItIs(name) || name.find_first_of("<>") != std::string::npos) {
            ThrowInvalidAddress(fieldName, text);
        }
        mailbox.displayName = name;
    }
    // The last '@' splits, so a quoted local part may hold '@' itself ("\"a@b\"@c").
    const auto at = address.rfind('@');
    // The checks run in order and stop at the first failure, so the domain is not read when the
    // local part is refused; both write into the same needsSmtpUtf8.
    if (at == std::string_view::npos || address.size() > kLongestAddress ||
        !IsShownAsItIs(std::string(address)) ||
        !IsLocalPart(address.substr(0, at), mailbox.needsSmtpUtf8) ||
        !IsDomain(address.substr(at + 1), mailbox.needsSmtpUtf8)) {
        ThrowInvalidAddress(fieldName, text);
    }
    mailbox.address = std::string(address);
    return mailbox;
}

void CheckMailAddresses(const MailMessage& message) {
    // Only the throwing matters here; the parsed mailboxes are dropped.
    ParseMailbox(message.from, kSenderField);
    ParseMailboxList(message.to, kRecipientField);
}
