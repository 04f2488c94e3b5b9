// The message text as it goes over the wire after DATA: headers (RFC 2047 encoded words where
// needed), the body in quoted-printable, dot-stuffing, the date and the Message-ID.
#include "mail/MessageComposition.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "base/base64.h"
#include "base/text_lines.h"
#include "mail/MailAddress.h"
#include "mail/SmtpError.h"
#include "platform/datetime.h"
#include "platform/net.h"
#include "texts/mail_words.h"

namespace {

// Quoted-printable lines hold at most 76 characters; the soft break "=" takes one of them.
constexpr std::size_t kQuotedPrintableLineLength = 75;
// Raw bytes per encoded word: 45 bytes give 60 Base64 characters, 72 with "=?UTF-8?B?" and "?=",
// inside the 75 that an encoded word may take.
constexpr std::size_t kEncodedWordBytes = 45;
// An unencoded header value longer than this could not be sent as one line (limit 998).
constexpr std::size_t kLongestPlainHeaderValue = 900;

constexpr std::string_view kCrLf = "\r\n";

bool IsPlainHeaderText(std::string_view text) {
    if (text.size() > kLongestPlainHeaderValue) {
        return false;
    }
    for (char c : text) {
        if ((c < 0x20 || c > 0x7e) && c != '\t') {
            return false;
        }
    }
    return true;
}

// RFC 2047 "B" encoded words, folded onto continuation lines; words never split a UTF-8
// sequence, since each word must decode on its own.
std::string EncodedWords(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        std::size_t take = std::min(text.size(), kEncodedWordBytes);
        if (take < text.size()) {
            std::size_t boundary = take;
            while (boundary > take - 3 &&
                   (static_cast<unsigned char>(text[boundary]) & 0xC0) == 0x80) {
                --boundary;
            }
            if ((static_cast<unsigned char>(text[boundary]) & 0xC0) != 0x80) {
                take = boundary;
            }
        }
        if (!out.empty()) {
            out += "\r\n ";
        }
        out += "=?UTF-8?B?" + base::Base64(text.substr(0, take)) + "?=";
        text.remove_prefix(take);
    }
    return out;
}

std::string HeaderText(std::string_view text) {
    return IsPlainHeaderText(text) ? std::string(text) : EncodedWords(text);
}

// "Name <addr>": only the display name may be encoded; the address must stay as it is.
std::string AddressHeaderText(const std::string& text) {
    if (IsPlainHeaderText(text)) {
        return text;
    }
    const auto open = text.rfind('<');
    if (open == std::string::npos) {
        return text;
    }
    const std::string name = DisplayNameOf(std::string_view(text).substr(0, open));
    const std::string address = text.substr(open);
    return name.empty() ? address : EncodedWords(name) + " " + address;
}

// Every entry of the list as AddressHeaderText gives it, one entry per line of the header.
std::string AddressListHeaderText(const std::string& list) {
    std::string text;
    for (const std::string& entry : SplitAddressList(list)) {
        if (!text.empty()) {
            text += ",\r\n ";
        }
        text += AddressHeaderText(entry);
    }
    return text;
}

void RejectLineBreaks(const std::string& value, std::string_view fieldName) {
    if (value.find_first_of("\r\n") != std::string::npos) {
        throw SmtpError(Say(MailWords::LineBreakInField, fieldName));
    }
}

void AppendQuotedPrintableLine(std::string_view line, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        // Blanks at the end of a line are dropped by some relays, so they are encoded there.
        const bool literal =
            (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        std::string token;
        if (literal) {
            token = static_cast<char>(c);
        } else {
            token = {'=', kHex[c >> 4], kHex[c & 15]};
        }
        if (lineLength + token.size() > kQuotedPrintableLineLength) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += token;
        lineLength += token.size();
    }
    out += kCrLf;
}

// A line that starts with "." gets a second one, so no line of the text can end the data.
std::string DotStuffed(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && c == '.') {
            out += '.';
        }
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

}  // namespace

std::string NewMessageId() {
    std::random_device source;
    std::uniform_int_distribution<unsigned long long> random;
    std::array<char, 64> id{};
    std::snprintf(id.data(), id.size(), "%llx.%016llx",
                  static_cast<unsigned long long>(std::time(nullptr)), random(source));
    // Built by appending: GCC 12 at -O2 reports a false -Wrestrict for chained operator+ here.
    std::string messageId = "<";
    messageId.append(id.data()).append("@").append(platform::LocalHostName()).append(">");
    return messageId;
}

std::string FormatMailDate(std::time_t when) {
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto zoned = platform::LocalTimeAt(when);
    if (!zoned) {
        throw SmtpError(std::string(Words(MailWords::InvalidSystemTime)));
    }
    const platform::LocalDateTime& local = zoned->local;
    const int offset = zoned->utcOffsetMinutes;
    const int magnitude = offset < 0 ? -offset : offset;
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d",
                  kDays[static_cast<std::size_t>(zoned->weekday)], local.day,
                  kMonths[static_cast<std::size_t>(local.month - 1)], local.year, local.hour,
                  local.minute, local.second, offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return text.data();
}

std::string ComposeMessage(const MailMessage& message, const std::string& dateHeader,
                           const std::string& messageId) {
    RejectLineBreaks(message.from, kSenderField);
    RejectLineBreaks(message.to, kRecipientField);
    RejectLineBreaks(message.subject, Words(MailWords::SubjectField));

    std::string text;
    const auto header = [&text](std::string_view name, const std::string& value) {
        text.append(name).append(": ").append(value).append(kCrLf);
    };
    header("Date", dateHeader);
    header("From", AddressHeaderText(message.from));
    header("To", AddressListHeaderText(message.to));
    header("Subject", HeaderText(message.subject));
    if (!messageId.empty()) {
        header("Message-ID", messageId);
    }
    header("MIME-Version", "1.0");
    header("Content-Type", "text/plain; charset=utf-8");
    // Quoted-printable keeps the text intact through relays that only pass 7-bit data and
    // breaks long lines without changing them.
    header("Content-Transfer-Encoding", "quoted-printable");
    // An alarm is no conversation (RFC 3834): out-of-office replies and list software must not
    // answer it, nor loop with it.
    header("Auto-Submitted", "auto-generated");
    text += kCrLf;
    // CR LF, LF and CR each end one line; a final line break starts no empty line.
    for (const std::string& line : base::SplitLines(message.body)) {
        AppendQuotedPrintableLine(line, text);
    }
    return DotStuffed(text);
}
