// SMTP client: the dialogue (greeting, EHLO/HELO, STARTTLS, AUTH LOGIN, envelope, data, QUIT)
// and the composition of the one plain-text message it sends.
#include "SmtpClient.h"

#include "MailText.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string_view>
#include <utility>

namespace {

constexpr std::array<TlsMode, 4> kTlsModeByIndex = {
    TlsMode::None, TlsMode::Implicit, TlsMode::RequireStartTls, TlsMode::ExplicitStartTls};

using Clock = std::chrono::steady_clock;

// A reply this large without its final line is not an SMTP server talking.
constexpr std::size_t kMaximumReplyBytes = 1 << 20;
// What a message shows of server text: enough for any real error reply, little enough that a
// server cannot flood standard error, the event log or a message box.
constexpr std::size_t kShownServerTextBytes = 400;
constexpr std::size_t kShownServerTextLines = 8;
constexpr std::string_view kCutMark = " [...gekürzt]";
constexpr std::string_view kSecretMask = "***";
// RFC 5321 4.5.3.1: local part 64 octets, a path 256 with its angle brackets.
constexpr std::size_t kLongestLocalPart = 64;
constexpr std::size_t kLongestAddress = 254;
constexpr std::size_t kLongestDomainLabel = 63;
// Bytes handed to the connection per write while the message text goes out.
constexpr std::size_t kMessageChunkBytes = 4096;
// Quoted-printable lines hold at most 76 characters; the soft break "=" takes one of them.
constexpr std::size_t kQuotedPrintableLineLength = 75;
// Raw bytes per encoded word: 45 bytes give 60 Base64 characters, 72 with "=?UTF-8?B?" and "?=",
// inside the 75 that an encoded word may take.
constexpr std::size_t kEncodedWordBytes = 45;
// An unencoded header value longer than this could not be sent as one line (limit 998).
constexpr std::size_t kLongestPlainHeaderValue = 900;

constexpr std::string_view kCrLf = "\r\n";

std::string ToUpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned value = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[value >> 18 & 63];
        out += kAlphabet[value >> 12 & 63];
        out += kAlphabet[value >> 6 & 63];
        out += kAlphabet[value & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kAlphabet[value >> 18 & 63];
        out += kAlphabet[value >> 12 & 63];
        out += rest == 2 ? kAlphabet[value >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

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
        out += "=?UTF-8?B?" + Base64(text.substr(0, take)) + "?=";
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
    std::string name = Trim(std::string_view(text).substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
    }
    const std::string address = text.substr(open);
    return name.empty() ? address : EncodedWords(name) + " " + address;
}

void RejectLineBreaks(const std::string& value, const char* fieldName) {
    if (value.find_first_of("\r\n") != std::string::npos) {
        throw SmtpError(std::string("Das Feld \"") + fieldName +
                        "\" darf keinen Zeilenumbruch enthalten.");
    }
}

// The body's lines; CR LF, LF and CR each end one line. A final line break ends the last line
// rather than starting an empty one.
std::vector<std::string_view> BodyLines(std::string_view body) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        const auto end = body.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(body.substr(start));
            break;
        }
        lines.push_back(body.substr(start, end - start));
        start = end + (body.compare(end, 2, kCrLf) == 0 ? 2 : 1);
    }
    return lines;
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

long DaysFromCivil(long year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long>(dayOfEra) - 719468;
}

long MinutesOf(const std::tm& when) {
    return DaysFromCivil(when.tm_year + 1900L, static_cast<unsigned>(when.tm_mon + 1),
                         static_cast<unsigned>(when.tm_mday)) *
               1440 +
           when.tm_hour * 60L + when.tm_min;
}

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

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when the text is UTF-8 without a character that changes the display.
bool IsShownAsItIs(const std::string& text) {
    return PrintableName(text) == text;
}

// Where printable text may be cut at or before limit without splitting a UTF-8 sequence or one
// of PrintableName's escapes ("\x1B", "\n", "\u{202E}"), none of which is longer than 8 bytes.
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
    const std::string printable = PrintableName(std::string(text));
    if (printable.size() <= budget) {
        out += printable;
        budget -= printable.size();
        return true;
    }
    out.append(printable, 0, SafeCut(printable, budget));
    out += kCutMark;
    budget = 0;
    return false;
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
    const bool quoted = local.size() >= 2 && local.front() == '"' && local.back() == '"';
    std::string_view rest = quoted ? local.substr(1, local.size() - 2) : local;
    bool atomStart = true;
    while (!rest.empty()) {
        const char c = rest.front();
        std::size_t length = 1;
        if (static_cast<unsigned char>(c) >= 0x80) {
            nonAscii = true;  // UTF-8, checked as a whole by the caller
        } else if (quoted) {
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
    return quoted || !atomStart;
}

bool IsIpv4Literal(std::string_view text) {
    int parts = 0;
    while (parts < 4) {
        std::size_t digits = 0;
        int value = 0;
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
    return text.empty();
}

// Domain, or an address literal in brackets ("[192.0.2.1]", "[IPv6:2001:db8::1]").
bool IsDomain(std::string_view domain, bool& nonAscii) {
    if (domain.size() >= 2 && domain.front() == '[' && domain.back() == ']') {
        const std::string_view literal = domain.substr(1, domain.size() - 2);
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
        const std::size_t end = std::min(domain.find('.', start), domain.size());
        std::string_view label = domain.substr(start, end - start);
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
    std::size_t budget = kShownServerTextBytes;
    std::string shown;
    AppendPrintable(text, budget, shown);
    throw SmtpError("Das Feld \"" + fieldName + "\" enthält keine gültige Mailadresse: \"" + shown +
                    "\"");
}

}  // namespace

TlsMode TlsModeFromIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kTlsModeByIndex.size())) {
        throw std::invalid_argument("Ungültiger TLS-Modus: " + std::to_string(index));
    }
    return kTlsModeByIndex[static_cast<std::size_t>(index)];
}

std::string SmtpReply::Text() const {
    std::string text;
    for (const auto& line : lines) {
        if (&line != &lines.front()) {
            text += kCrLf;
        }
        text += line;
    }
    return text;
}

ServerTextFilter::ServerTextFilter(const std::string& username, const std::string& password) {
    for (const std::string& secret : {username, password}) {
        if (!secret.empty()) {
            secrets_.push_back(secret);
            secrets_.push_back(Base64(secret));
        }
    }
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
            shown.lines.back() += kCutMark;
            break;
        }
        shown.lines.emplace_back();
        if (!AppendPrintable(Masked(line, secrets_), budget, shown.lines.back())) {
            break;
        }
    }
    return shown;
}

SmtpReplyError::SmtpReplyError(const SmtpReply& reply)
    : std::runtime_error(reply.Text().empty() ? std::to_string(reply.code)
                                              : std::to_string(reply.code) + " " + reply.Text()),
      reply_(reply) {}

std::optional<SmtpReply> TakeReply(std::string& received, const ServerTextFilter& filter) {
    SmtpReply reply;
    std::size_t start = 0;
    for (;;) {
        const auto end = received.find('\n', start);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        std::string_view line(received.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const bool wellFormed = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) &&
                                IsDigit(line[2]) &&
                                (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        if (!wellFormed) {
            throw SmtpError("Ungültige Antwort des SMTP-Servers: " + filter.Printable(line));
        }
        reply.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        reply.lines.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());
        start = end + 1;
        if (line.size() == 3 || line[3] == ' ') {
            received.erase(0, start);
            return reply;
        }
    }
}

Mailbox ParseMailbox(const std::string& text, const std::string& fieldName) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) {
        throw SmtpError("Das Feld \"" + fieldName + "\" enthält keine Mailadresse.");
    }
    Mailbox mailbox;
    std::string_view address = trimmed;
    if (trimmed.back() == '>') {
        const auto open = trimmed.rfind('<');
        if (open == std::string::npos) {
            ThrowInvalidAddress(fieldName, text);
        }
        address = std::string_view(trimmed).substr(open + 1, trimmed.size() - open - 2);
        std::string name = Trim(std::string_view(trimmed).substr(0, open));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            name = name.substr(1, name.size() - 2);
        }
        // The name goes into the From/To header: no line breaks, no other controls, no brackets
        // that would make a second address of it.
        if (!IsShownAsItIs(name) || name.find_first_of("<>") != std::string::npos) {
            ThrowInvalidAddress(fieldName, text);
        }
        mailbox.displayName = name;
    }
    const auto at = address.rfind('@');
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
    ParseMailbox(message.from, "Absender");
    ParseMailbox(message.to, "Empfänger");
}

std::string FormatMailDate(std::time_t when) {
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    std::tm universal{};
    {
        // localtime/gmtime share static buffers; the flag keeps two mails from mixing them.
        // (std::mutex is missing from the win32 thread model of the Windows tool chain.)
        static std::atomic_flag conversionBusy = ATOMIC_FLAG_INIT;
        while (conversionBusy.test_and_set(std::memory_order_acquire)) {
        }
        struct Release {
            ~Release() { conversionBusy.clear(std::memory_order_release); }
        } release;
        const std::tm* universalPart = std::gmtime(&when);
        if (universalPart == nullptr) {
            throw SmtpError("Die Uhrzeit des Systems ist ungültig.");
        }
        universal = *universalPart;
        const std::tm* localPart = std::localtime(&when);
        local = localPart != nullptr ? *localPart : universal;
    }
    const long offset = MinutesOf(local) - MinutesOf(universal);
    const long magnitude = offset < 0 ? -offset : offset;
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[static_cast<std::size_t>(local.tm_wday)], local.tm_mday,
                  kMonths[static_cast<std::size_t>(local.tm_mon)], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return text.data();
}

std::string ComposeMessage(const MailMessage& message, const std::string& dateHeader,
                           const std::string& messageId) {
    RejectLineBreaks(message.from, "Absender");
    RejectLineBreaks(message.to, "Empfänger");
    RejectLineBreaks(message.subject, "Betreff");

    std::string text;
    const auto header = [&text](std::string_view name, const std::string& value) {
        text.append(name).append(": ").append(value).append(kCrLf);
    };
    header("Date", dateHeader);
    header("From", AddressHeaderText(message.from));
    header("To", AddressHeaderText(message.to));
    header("Subject", HeaderText(message.subject));
    if (!messageId.empty()) {
        header("Message-ID", messageId);
    }
    header("MIME-Version", "1.0");
    header("Content-Type", "text/plain; charset=utf-8");
    // Quoted-printable keeps the text intact through relays that only pass 7-bit data and
    // breaks long lines without changing them.
    header("Content-Transfer-Encoding", "quoted-printable");
    text += kCrLf;
    for (std::string_view line : BodyLines(message.body)) {
        AppendQuotedPrintableLine(line, text);
    }
    return DotStuffed(text);
}

struct SmtpClient::State {
    SmtpEvents events;
    SmtpSettings settings;
    std::unique_ptr<platform::Connection> connection;
    std::string received;
    std::vector<std::string> capabilities;  // EHLO reply lines after the greeting line
    ServerTextFilter filter;
    Clock::time_point dialogueDeadline;

    // Given to the connection for all its waits: the caller's stop, and the dialogue's own end.
    bool AbortRequested() const {
        if (Clock::now() >= dialogueDeadline) {
            throw platform::NetworkTimeout(DialogueTimeoutText());
        }
        return settings.abortRequested && settings.abortRequested();
    }
    std::string DialogueTimeoutText() const {
        return "Zeitüberschreitung: der Dialog mit dem SMTP-Server " + settings.host +
               " dauerte länger als " +
               std::to_string(settings.dialogueTimeoutMilliseconds / 1000) + " Sekunden.";
    }

    void Status(const std::string& text) const {
        if (events.onStatus) {
            events.onStatus(text);
        }
    }
    void Work() const {
        if (events.onWork) {
            events.onWork();
        }
    }

    void Write(std::string_view bytes) {
        connection->Write(bytes);
        Work();
    }

    // The whole reply, all its continuation lines, must arrive within the timeout: every read
    // only gets the time that is left.
    SmtpReply ReadReply(int timeoutMilliseconds) {
        const auto deadline = std::min(
            Clock::now() + std::chrono::milliseconds(timeoutMilliseconds), dialogueDeadline);
        for (;;) {
            if (auto reply = TakeReply(received, filter)) {
                return *reply;
            }
            if (received.size() > kMaximumReplyBytes) {
                throw SmtpError("Die Antwort des SMTP-Servers ist zu lang.");
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                if (deadline == dialogueDeadline) {
                    throw platform::NetworkTimeout(DialogueTimeoutText());
                }
                throw platform::NetworkTimeout(
                    "Zeitüberschreitung: die Antwort des SMTP-Servers kam nicht innerhalb von " +
                    std::to_string(timeoutMilliseconds) + " ms vollständig an.");
            }
            received += connection->Read(static_cast<int>(left.count()));
        }
    }
    SmtpReply ReadReply() { return ReadReply(settings.readTimeoutMilliseconds); }

    SmtpReply Command(const std::string& line) {
        Write(line + std::string(kCrLf));
        return ReadReply();
    }

    [[noreturn]] void Refused(const SmtpReply& reply) const {
        throw SmtpReplyError(filter.Printable(reply));
    }

    void Expect(const SmtpReply& reply, std::initializer_list<int> accepted) const {
        for (int code : accepted) {
            if (reply.code == code) {
                return;
            }
        }
        Refused(reply);
    }

    // The first word of an EHLO line names the extension; AUTH also appears as "AUTH=" on
    // servers that still serve old clients.
    bool Offers(std::string_view keyword) const {
        for (const auto& line : capabilities) {
            const std::string upper = ToUpperAscii(line);
            if (upper.compare(0, keyword.size(), keyword) == 0 &&
                (upper.size() == keyword.size() || upper[keyword.size()] == ' ')) {
                return true;
            }
        }
        return false;
    }

    bool OffersLoginMechanism() const {
        for (const auto& line : capabilities) {
            const std::string upper = ToUpperAscii(line);
            if (upper.compare(0, 5, "AUTH ") != 0 && upper.compare(0, 5, "AUTH=") != 0) {
                continue;
            }
            std::size_t position = 5;
            while (position < upper.size()) {
                const auto end = std::min(upper.find(' ', position), upper.size());
                if (upper.compare(position, end - position, "LOGIN") == 0) {
                    return true;
                }
                position = end + 1;
            }
        }
        return false;
    }

    void Greet() {
        const std::string hostName = platform::LocalHostName();
        capabilities.clear();
        const SmtpReply ehlo = Command("EHLO " + hostName);
        if (ehlo.code == 250) {
            capabilities.assign(ehlo.lines.begin() + 1, ehlo.lines.end());
            return;
        }
        Expect(Command("HELO " + hostName), {250});
    }

    void NegotiateStartTls() {
        if (!Offers("STARTTLS")) {
            if (settings.tlsMode == TlsMode::RequireStartTls) {
                throw SmtpError(
                    "Der SMTP-Server bietet kein STARTTLS an; die Verbindung wurde geschlossen.");
            }
            if (events.onTlsNotAvailable) {
                events.onTlsNotAvailable();
            }
            return;
        }
        Expect(Command("STARTTLS"), {220});
        // Anything the server sent after its 220 arrived unencrypted and could have been
        // injected on the way; it must not be read as a reply inside the TLS session.
        received.clear();
        connection->StartTls(settings.host);
        Greet();
    }

    void Login() {
        if (settings.username.empty() || !OffersLoginMechanism()) {
            return;
        }
        Expect(Command("AUTH LOGIN"), {334});
        Expect(Command(Base64(settings.username)), {334});
        Expect(Command(Base64(settings.password)), {235});
    }

    // RSET after a refused step; its outcome must not hide the refusal being reported.
    void ResetAfterRefusal() {
        try {
            Command("RSET");
        } catch (const platform::NetworkError&) {
            DropConnection();
        } catch (const SmtpError&) {
        }
    }

    void CloseConnection() {
        connection->Close();
        connection.reset();
        received.clear();
        capabilities.clear();
        Status("Verbindung getrennt.");
        if (events.onDisconnected) {
            events.onDisconnected();
        }
    }

    // Closing without QUIT: after a failure the server may not be listening any more.
    void DropConnection() {
        if (!connection) {
            return;
        }
        try {
            Status("Trenne Verbindung.");
        } catch (...) {
            CloseConnection();
            throw;
        }
        CloseConnection();
    }
};

SmtpClient::SmtpClient(SmtpEvents events) : state_(std::make_unique<State>()) {
    state_->events = std::move(events);
}

SmtpClient::~SmtpClient() {
    if (state_->connection) {
        state_->connection->Close();
    }
}

bool SmtpClient::Connected() const {
    return state_->connection != nullptr;
}

void SmtpClient::Connect(const SmtpSettings& settings) {
    State& state = *state_;
    if (state.connection) {
        throw SmtpError("Die Verbindung zum SMTP-Server ist bereits geöffnet.");
    }
    if (settings.host.empty()) {
        throw SmtpError("Es ist kein SMTP-Server angegeben.");
    }
    if (settings.port < 1 || settings.port > 65535) {
        throw SmtpError("Ungültiger SMTP-Port: " + std::to_string(settings.port));
    }
    state.settings = settings;
    state.received.clear();
    state.capabilities.clear();
    state.filter = ServerTextFilter(settings.username, settings.password);
    state.dialogueDeadline =
        Clock::now() + std::chrono::milliseconds(settings.dialogueTimeoutMilliseconds);

    const std::string endpoint = settings.host + ":" + std::to_string(settings.port);
    state.Status("Löse Hostnamen " + settings.host + " auf.");
    state.Status("Verbinde mit " + endpoint + ".");
    state.connection = platform::ConnectTcp(
        settings.host, static_cast<std::uint16_t>(settings.port),
        settings.connectTimeoutMilliseconds, [&state] { return state.AbortRequested(); });
    // From here on every failure, one raised by an event handler (a debug line that cannot be
    // written) included, must close the connection it leaves behind.
    try {
        state.Status("Verbunden.");
        if (state.events.onConnected) {
            state.events.onConnected();
        }
        if (settings.tlsMode == TlsMode::Implicit) {
            state.connection->StartTls(settings.host);
        }
        state.Expect(state.ReadReply(), {220});
        state.Greet();
        if (settings.tlsMode == TlsMode::RequireStartTls ||
            settings.tlsMode == TlsMode::ExplicitStartTls) {
            state.NegotiateStartTls();
        }
    } catch (...) {
        state.DropConnection();
        throw;
    }
}

SmtpReply SmtpClient::Send(const MailMessage& message) {
    State& state = *state_;
    if (!state.connection) {
        throw SmtpError("Es besteht keine Verbindung zum SMTP-Server.");
    }
    // Composing first rejects line breaks in the header fields before any command goes out.
    const std::string text =
        ComposeMessage(message, FormatMailDate(std::time(nullptr)), NewMessageId());
    const Mailbox sender = ParseMailbox(message.from, "Absender");
    const Mailbox recipient = ParseMailbox(message.to, "Empfänger");
    // Raw 8-bit addresses are only understood by a server that says so (RFC 6531); elsewhere
    // they would be mangled or bounce somewhere else.
    const bool smtpUtf8 = sender.needsSmtpUtf8 || recipient.needsSmtpUtf8;
    if (smtpUtf8 && !state.Offers("SMTPUTF8")) {
        throw SmtpError(std::string("Die Adresse im Feld \"") +
                        (sender.needsSmtpUtf8 ? "Absender" : "Empfänger") +
                        "\" enthält Zeichen außerhalb von ASCII; der SMTP-Server bietet dafür "
                        "kein SMTPUTF8 an.");
    }
    try {
        state.Login();
        state.Command("RSET");
        state.Expect(
            state.Command("MAIL FROM:<" + sender.address + ">" + (smtpUtf8 ? " SMTPUTF8" : "")),
            {250});

        const SmtpReply recipientReply = state.Command("RCPT TO:<" + recipient.address + ">");
        if (recipientReply.code != 250 && recipientReply.code != 251) {
            const SmtpReply shown = state.filter.Printable(recipientReply);
            if (state.events.onFailedRecipient) {
                state.events.onFailedRecipient(recipient.address, shown);
            }
            state.ResetAfterRefusal();
            throw SmtpReplyError(shown);
        }

        const SmtpReply dataReply = state.Command("DATA");
        if (dataReply.code != 354) {
            state.ResetAfterRefusal();
            state.Refused(dataReply);
        }
        for (std::size_t offset = 0; offset < text.size(); offset += kMessageChunkBytes) {
            state.Write(std::string_view(text).substr(offset, kMessageChunkBytes));
        }
        state.Write(".\r\n");
        const SmtpReply accepted =
            state.ReadReply(state.settings.dataTerminationTimeoutMilliseconds);
        if (accepted.code != 250) {
            state.ResetAfterRefusal();
            state.Refused(accepted);
        }
        return state.filter.Printable(accepted);
    } catch (const platform::NetworkError&) {
        // A connection that timed out or broke cannot carry a QUIT any more.
        state.DropConnection();
        throw;
    }
}

void SmtpClient::Disconnect() {
    State& state = *state_;
    if (!state.connection) {
        return;
    }
    SmtpReply reply;
    try {
        state.Status("Trenne Verbindung.");
        reply = state.Command("QUIT");
    } catch (...) {
        state.CloseConnection();
        throw;
    }
    state.CloseConnection();
    state.Expect(reply, {221});
}
