// SMTP client: the dialogue (greeting, EHLO/HELO, STARTTLS, AUTH LOGIN, envelope, data, QUIT)
// and the composition of the one plain-text message it sends.
#include "SmtpClient.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string_view>
#include <utility>

namespace {

constexpr std::array<TlsMode, 4> kTlsModeByIndex = {
    TlsMode::None, TlsMode::Implicit, TlsMode::RequireStartTls, TlsMode::ExplicitStartTls};

// A reply this large without its final line is not an SMTP server talking.
constexpr std::size_t kMaximumReplyBytes = 1 << 20;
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

SmtpReplyError::SmtpReplyError(const SmtpReply& reply)
    : std::runtime_error(reply.Text().empty() ? std::to_string(reply.code) : reply.Text()),
      reply_(reply) {}

std::optional<SmtpReply> TakeReply(std::string& received) {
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
            throw SmtpError("Ungültige Antwort des SMTP-Servers: " + std::string(line));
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

std::string ExtractAddress(const std::string& addressText) {
    const auto open = addressText.rfind('<');
    if (open != std::string::npos) {
        const auto close = addressText.find('>', open);
        if (close != std::string::npos) {
            return Trim(std::string_view(addressText).substr(open + 1, close - open - 1));
        }
    }
    return Trim(addressText);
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

    SmtpReply ReadReply() {
        for (;;) {
            if (auto reply = TakeReply(received)) {
                return *reply;
            }
            if (received.size() > kMaximumReplyBytes) {
                throw SmtpError("Die Antwort des SMTP-Servers ist zu lang.");
            }
            received += connection->Read(settings.readTimeoutMilliseconds);
        }
    }

    SmtpReply Command(const std::string& line) {
        Write(line + std::string(kCrLf));
        return ReadReply();
    }

    static void Expect(const SmtpReply& reply, std::initializer_list<int> accepted) {
        for (int code : accepted) {
            if (reply.code == code) {
                return;
            }
        }
        throw SmtpReplyError(reply);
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

    const std::string endpoint = settings.host + ":" + std::to_string(settings.port);
    state.Status("Löse Hostnamen " + settings.host + " auf.");
    state.Status("Verbinde mit " + endpoint + ".");
    state.connection =
        platform::ConnectTcp(settings.host, static_cast<std::uint16_t>(settings.port),
                             settings.connectTimeoutMilliseconds);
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
        State::Expect(state.ReadReply(), {220});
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
    const std::string sender = ExtractAddress(message.from);
    const std::string recipient = ExtractAddress(message.to);
    try {
        state.Login();
        state.Command("RSET");
        State::Expect(state.Command("MAIL FROM:<" + sender + ">"), {250});

        const SmtpReply recipientReply = state.Command("RCPT TO:<" + recipient + ">");
        if (recipientReply.code != 250 && recipientReply.code != 251) {
            if (state.events.onFailedRecipient) {
                state.events.onFailedRecipient(recipient, recipientReply);
            }
            state.ResetAfterRefusal();
            throw SmtpReplyError(recipientReply);
        }

        const SmtpReply dataReply = state.Command("DATA");
        if (dataReply.code != 354) {
            state.ResetAfterRefusal();
            throw SmtpReplyError(dataReply);
        }
        for (std::size_t offset = 0; offset < text.size(); offset += kMessageChunkBytes) {
            state.Write(std::string_view(text).substr(offset, kMessageChunkBytes));
        }
        state.Write(".\r\n");
        const SmtpReply accepted = state.ReadReply();
        if (accepted.code != 250) {
            state.ResetAfterRefusal();
            throw SmtpReplyError(accepted);
        }
        return accepted;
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
    State::Expect(reply, {221});
}
