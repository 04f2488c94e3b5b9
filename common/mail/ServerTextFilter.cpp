#include "mail/ServerTextFilter.h"

#include <algorithm>

#include "base/base64.h"
#include "platform/printable.h"
#include "texts/mail_words.h"

namespace {

// What a message shows of server text: enough for any real error reply, little enough that a
// server cannot flood standard error, the event log or a message box.
constexpr std::size_t kShownServerTextBytes = 400;
constexpr std::size_t kShownServerTextLines = 8;
constexpr std::string_view kSecretMask = "***";

// Where printable text may be cut at or before limit without splitting a UTF-8 sequence or one
// of platform::PrintableText's escapes ("\x1B", "\n", "\u{202E}"), none of which is longer than 8
// bytes.
std::size_t SafeCut(const std::string& text, std::size_t limit) {
    std::size_t cut = std::min(limit, text.size());
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    const auto backslash = cut == 0 ? std::string::npos : text.rfind('\\', cut - 1);
    if (backslash != std::string::npos && cut - backslash < 8) {
        const bool braced = backslash + 1 < text.size() && text[backslash + 1] == 'u';
        // One past the escape; a "\u" without its brace is no escape and is cut anywhere.
        const std::size_t escapeEnd = braced ? text.find('}', backslash) + 1 : backslash + 4;
        if (escapeEnd > cut) {
            cut = backslash;
        }
    }
    return cut;
}

std::string Masked(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        for (auto at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + kSecretMask.size())) {
            text.replace(at, secret.size(), kSecretMask);
        }
    }
    return text;
}

// Appends the printable form of text to out until the byte budget is spent; false when it was
// cut (the mark then ends out).
bool AppendPrintable(std::string_view text, std::size_t& budget, std::string& out) {
    const std::string printable = platform::PrintableText(std::string(text));
    if (printable.size() <= budget) {
        out += printable;
        budget -= printable.size();
        return true;
    }
    out.append(printable, 0, SafeCut(printable, budget));
    out += Words(MailWords::ServerTextCut);
    budget = 0;
    return false;
}

}  // namespace

ServerTextFilter::ServerTextFilter(const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        Add(secret);
    }
}

void ServerTextFilter::Add(const std::string& secret) {
    if (secret.empty()) {
        return;
    }
    secrets_.push_back(secret);
    secrets_.push_back(base::Base64(secret));
    std::sort(secrets_.begin(), secrets_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string ServerTextFilter::Printable(std::string_view text) const {
    std::size_t budget = kShownServerTextBytes;
    std::string shown;
    AppendPrintable(Masked(std::string(text), secrets_), budget, shown);
    return shown;
}

SmtpReply ServerTextFilter::Printable(const SmtpReply& reply) const {
    SmtpReply shown{reply.code, {}};
    std::size_t budget = kShownServerTextBytes;
    for (const std::string& line : reply.lines) {
        if (shown.lines.size() == kShownServerTextLines) {
            shown.lines.back() += Words(MailWords::ServerTextCut);
            break;
        }
        shown.lines.emplace_back();
        if (!AppendPrintable(Masked(line, secrets_), budget, shown.lines.back())) {
            break;
        }
    }
    return shown;
}
