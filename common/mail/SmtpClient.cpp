// SMTP client: the dialogue (greeting, EHLO/HELO, STARTTLS, AUTH, envelope, data, QUIT).
#include "mail/SmtpClient.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "mail/LoginRemedy.h"
#include "texts/login_words.h"
#include "texts/mail_words.h"

namespace {

constexpr std::array<TlsMode, 4> kTlsModeByIndex = {
    TlsMode::None, TlsMode::Implicit, TlsMode::RequireStartTls, TlsMode::ExplicitStartTls};

using Clock = std::chrono::steady_clock;

// A reply this large without its final line is not an SMTP server talking.
constexpr std::size_t kMaximumReplyBytes = 1 << 20;
// Bytes handed to the connection per write while the message text goes out.
constexpr std::size_t kMessageChunkBytes = 4096;

constexpr std::string_view kCrLf = "\r\n";

std::string PlainResponse(const SmtpSettings& settings) {
    return std::string(1, '\0') + settings.username + '\0' + settings.password;
}

std::string ToUpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Only the secret's way to another computer is worth a report; a relay on the same host is not.
bool IsLoopbackHost(const std::string& host) {
    return ToUpperAscii(host) == "LOCALHOST" || host.rfind("127.", 0) == 0 || host == "::1" ||
           host == "[::1]";
}

}  // namespace

TlsMode TlsModeFromIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kTlsModeByIndex.size())) {
        throw std::invalid_argument(Say(MailWords::InvalidTlsMode, std::to_string(index)));
    }
    return kTlsModeByIndex[static_cast<std::size_t>(index)];
}

struct SmtpClient::State {
    SmtpEvents events;
    SmtpSettings settings;
    std::unique_ptr<platform::Connection> connection;
    std::string received;
    std::vector<std::string> capabilities;  // EHLO reply lines after the greeting line
    ServerTextFilter filter;
    Clock::time_point dialogueDeadline;

    // A user name is set, but the server offered no mechanism of SmtpAuth::Password.
    bool loginSkipped = false;

    // Set while the reply to the final "." is awaited; the stop's grace once a stop has come then.
    bool awaitingFinalReply = false;
    std::optional<Clock::time_point> stopGraceEnd;

    // Given to the connection for all its waits: the caller's stop, and the dialogue's own end.
    bool AbortRequested() {
        const auto now = Clock::now();
        if (now >= dialogueDeadline) {
            throw platform::NetworkTimeout(DialogueTimeoutText());
        }
        if (!settings.abortRequested || !settings.abortRequested()) {
            return false;
        }
        // The server may have stored the mail and be about to say so: cutting the wait now
        // leaves the change unrecorded and sends it a second time after the restart.
        if (!awaitingFinalReply) {
            return true;
        }
        if (!stopGraceEnd) {
            stopGraceEnd = now + std::chrono::milliseconds(settings.stopGraceMilliseconds);
            if (settings.stopDeferred) {
                settings.stopDeferred(settings.stopGraceMilliseconds);
            }
        }
        return now >= *stopGraceEnd;
    }
    std::string DialogueTimeoutText() const {
        return Say(MailWords::DialogueTimeout, settings.host,
                   std::to_string(settings.dialogueTimeoutMilliseconds / 1000));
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
                throw SmtpError(std::string(Words(MailWords::ReplyTooLong)));
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                if (deadline == dialogueDeadline) {
                    throw platform::NetworkTimeout(DialogueTimeoutText());
                }
                throw platform::NetworkTimeout(
                    Say(MailWords::ReplyTimeout, std::to_string(timeoutMilliseconds)));
            }
            received += connection->Read(static_cast<int>(left.count()));
        }
    }
    SmtpReply ReadReply() { return ReadReply(settings.readTimeoutMilliseconds); }

    SmtpReply ReadFinalReply() {
        struct Over {
            bool& awaiting;
            ~Over() { awaiting = false; }
        } over{awaitingFinalReply};
        return ReadReply(settings.dataTerminationTimeoutMilliseconds);
    }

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

    // The mechanisms of the AUTH lines, upper case, in the server's order.
    std::vector<std::string> AuthMechanisms() const {
        std::vector<std::string> mechanisms;
        for (const auto& line : capabilities) {
            const std::string upper = ToUpperAscii(line);
            if (upper.compare(0, 5, "AUTH ") != 0 && upper.compare(0, 5, "AUTH=") != 0) {
                continue;
            }
            std::size_t position = 5;
            while (position < upper.size()) {
                const auto end = std::min(upper.find(' ', position), upper.size());
                if (end > position) {
                    mechanisms.push_back(upper.substr(position, end - position));
                }
                position = end + 1;
            }
        }
        return mechanisms;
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
                throw SmtpError(std::string(Words(MailWords::NoStartTls)));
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

    // Password: LOGIN where offered (what has always been used), else PLAIN (a stock Dovecot
    // offers only that), else none: a relay that offers no mechanism lets the host send by its
    // address. OAuth2: XOAUTH2 or nothing at all.
    void Login() {
        loginSkipped = false;
        if (settings.username.empty()) {
            return;
        }
        const std::vector<std::string> offered = AuthMechanisms();
        const auto offers = [&offered](std::string_view mechanism) {
            return std::find(offered.begin(), offered.end(), mechanism) != offered.end();
        };
        if (settings.auth == SmtpAuth::OAuth2) {
            if (!offers("XOAUTH2")) {
                throw SmtpError(NoXoauth2Text(offered));
            }
            LoginWithToken(offered);
        } else if (offers("LOGIN")) {
            ReportCleartextLogin("LOGIN");
            ExpectLogin(Command("AUTH LOGIN"), 334, "LOGIN", offered);
            ExpectLogin(Command(base::Base64(settings.username)), 334, "LOGIN", offered);
            ExpectLogin(Command(base::Base64(settings.password)), 235, "LOGIN", offered);
        } else if (offers("PLAIN")) {
            ReportCleartextLogin("PLAIN");
            // RFC 4616 with an empty authorization identity, sent as the initial response.
            ExpectLogin(Command("AUTH PLAIN " + base::Base64(PlainResponse(settings))), 235,
                        "PLAIN", offered);
        } else {
            loginSkipped = true;
        }
    }

    // A token the server refuses may have been revoked or have lost its rights since it was
    // issued: one fresh token gets a second try, a second refusal is the error.
    void LoginWithToken(const std::vector<std::string>& offered) {
        ReportCleartextLogin("XOAUTH2");
        for (bool fresh : {false, true}) {
            if (!settings.accessToken) {
                throw SmtpError(std::string(Words(LoginWords::TokenSourceMissing)));
            }
            const std::string token =
                settings.accessToken(fresh, [this] { return AbortRequested(); });
            // Control-A (0x01) separates the fields (written apart: "\x01a" would be one
            // hex escape).
            constexpr char kSeparator = '\x01';
            const std::string response = "user=" + settings.username + kSeparator + "auth=Bearer " +
                                         token + kSeparator + kSeparator;
            filter.Add(token);
            filter.Add(response);
            SmtpReply reply = Command("AUTH XOAUTH2 " + base::Base64(response));
            // A refusal may first come as a challenge with the details in JSON (Google); the
            // empty answer gets the final reply.
            if (reply.code == 334) {
                reply = Command("");
            }
            if (reply.code == 235) {
                return;
            }
            if (reply.code != 535 || fresh) {
                ExpectLogin(reply, 235, "XOAUTH2", offered);
            }
        }
    }

    void ExpectLogin(const SmtpReply& reply, int accepted, std::string_view mechanism,
                     const std::vector<std::string>& offered) const {
        if (reply.code != accepted) {
            const SmtpReply shown = filter.Printable(reply);
            throw SmtpReplyError(shown, LoginRemedy(shown, mechanism, offered));
        }
    }

    void ReportCleartextLogin(const std::string& mechanism) const {
        if (!connection->IsTls() && !IsLoopbackHost(settings.host) && events.onCleartextLogin) {
            events.onCleartextLogin(mechanism, settings.host);
        }
    }

    // A send without login refused with 530 although a user name is set: say why no login
    // was made.
    [[noreturn]] void RefusedWithoutLogin(const SmtpReplyError& error) const {
        if (error.Reply().code != 530 || !loginSkipped) {
            throw error;
        }
        throw SmtpReplyError(
            error.Reply(),
            NoUsableMechanismRemedy(AuthMechanisms(), !connection->IsTls() && Offers("STARTTLS")));
    }

    // One refused address must not cost the others their mail: it is reported and left out.
    // Only when the server takes none is there nothing to send.
    void AddRecipients(const std::vector<Mailbox>& recipients) {
        std::optional<SmtpReply> refusal;
        bool anyAccepted = false;
        for (const Mailbox& recipient : recipients) {
            const SmtpReply reply = Command("RCPT TO:<" + recipient.address + ">");
            if (reply.code == 250 || reply.code == 251) {
                anyAccepted = true;
                continue;
            }
            refusal = filter.Printable(reply);
            if (events.onFailedRecipient) {
                events.onFailedRecipient(recipient.address, *refusal);
            }
        }
        if (!anyAccepted) {
            ResetAfterRefusal();
            throw SmtpReplyError(*refusal);
        }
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
        Status(std::string(Words(MailWords::Disconnected)));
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
            Status(std::string(Words(MailWords::Disconnecting)));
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
        throw SmtpError(std::string(Words(MailWords::AlreadyConnected)));
    }
    if (settings.host.empty()) {
        throw SmtpError(std::string(Words(MailWords::NoServer)));
    }
    if (settings.port < 1 || settings.port > 65535) {
        throw SmtpError(Say(MailWords::InvalidPort, std::to_string(settings.port)));
    }
    state.settings = settings;
    state.awaitingFinalReply = false;
    state.stopGraceEnd.reset();
    state.received.clear();
    state.capabilities.clear();
    std::vector<std::string> secrets = {settings.username, settings.password};
    if (!settings.username.empty()) {
        secrets.push_back(PlainResponse(settings));
    }
    state.filter = ServerTextFilter(secrets);
    state.dialogueDeadline =
        Clock::now() + std::chrono::milliseconds(settings.dialogueTimeoutMilliseconds);

    const std::string endpoint = settings.host + ":" + std::to_string(settings.port);
    state.Status(Say(MailWords::Resolving, settings.host));
    state.Status(Say(MailWords::Connecting, endpoint));
    state.connection = platform::ConnectTcp(
        settings.host, static_cast<std::uint16_t>(settings.port),
        settings.connectTimeoutMilliseconds, [&state] { return state.AbortRequested(); });
    // From here on every failure, one raised by an event handler (a debug line that cannot be
    // written) included, must close the connection it leaves behind.
    try {
        state.Status(std::string(Words(MailWords::Connected)));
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
        throw SmtpError(std::string(Words(MailWords::NotConnected)));
    }
    // Composing first rejects line breaks in the header fields before any command goes out.
    const std::string text =
        ComposeMessage(message, FormatMailDate(std::time(nullptr)), NewMessageId());
    const Mailbox sender = ParseMailbox(message.from, kSenderField);
    const std::vector<Mailbox> recipients = ParseMailboxList(message.to, kRecipientField);
    const auto needsSmtpUtf8 = [](const Mailbox& mailbox) { return mailbox.needsSmtpUtf8; };
    const bool recipientNeedsSmtpUtf8 =
        std::any_of(recipients.begin(), recipients.end(), needsSmtpUtf8);
    // Raw 8-bit addresses are only understood by a server that says so (RFC 6531); elsewhere
    // they would be mangled or bounce somewhere else.
    const bool smtpUtf8 = sender.needsSmtpUtf8 || recipientNeedsSmtpUtf8;
    if (smtpUtf8 && !state.Offers("SMTPUTF8")) {
        throw SmtpError(
            Say(MailWords::NeedsSmtpUtf8, sender.needsSmtpUtf8 ? kSenderField : kRecipientField));
    }
    try {
        state.Login();
        try {
            state.Command("RSET");
            state.Expect(
                state.Command("MAIL FROM:<" + sender.address + ">" + (smtpUtf8 ? " SMTPUTF8" : "")),
                {250});
            state.AddRecipients(recipients);
        } catch (const SmtpReplyError& error) {
            state.RefusedWithoutLogin(error);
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
        state.awaitingFinalReply = true;
        const SmtpReply accepted = state.ReadFinalReply();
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
        state.Status(std::string(Words(MailWords::Disconnecting)));
        reply = state.Command("QUIT");
    } catch (...) {
        state.CloseConnection();
        throw;
    }
    state.CloseConnection();
    state.Expect(reply, {221});
}
