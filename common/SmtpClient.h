// SMTP client for one plain-text mail to one recipient, with optional implicit TLS or STARTTLS
// and AUTH LOGIN. Used by the service's notification mail and the settings window's test mail.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/net.h"

// Position in the TLS list of the settings window = "TLSIndex".
enum class TlsMode {
    None = 0,              // plain SMTP, STARTTLS never sent
    Implicit = 1,          // TLS handshake right after connecting, before the greeting
    RequireStartTls = 2,   // STARTTLS after EHLO; not offered -> the send fails
    ExplicitStartTls = 3,  // STARTTLS when offered, otherwise on unencrypted (event raised)
};
// Throws std::invalid_argument for an index outside 0..3.
TlsMode TlsModeFromIndex(int index);

struct SmtpReply {
    int code = 0;
    std::vector<std::string> lines;  // text after "NNN-" / "NNN " of each line
    // The lines joined by CR LF (what error messages carry).
    std::string Text() const;
};

// A reply other than the required one; what() is the server's reply text.
class SmtpReplyError : public std::runtime_error {
  public:
    SmtpReplyError(const SmtpReply& reply);
    const SmtpReply& Reply() const { return reply_; }

  private:
    SmtpReply reply_;
};

// Errors of our own making (not-a-number port, CR/LF in an address, STARTTLS not offered, ...).
class SmtpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SmtpSettings {
    std::string host;
    int port = 25;
    TlsMode tlsMode = TlsMode::None;
    std::string username;  // empty: no login
    std::string password;
    int connectTimeoutMilliseconds = 2000;
    int readTimeoutMilliseconds = 2000;
};

struct MailMessage {
    std::string from;  // "addr" or "Name <addr>"
    std::string to;    // one address, same forms
    std::string subject;
    std::string body;  // lines separated by CR LF, LF or CR
};

// Events of the client; any may be left empty.
struct SmtpEvents {
    std::function<void(const std::string& statusText)> onStatus;
    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    std::function<void(const std::string& address, const SmtpReply& reply)> onFailedRecipient;
    std::function<void()> onTlsNotAvailable;
    std::function<void()> onWork;
};

class SmtpClient {
  public:
    explicit SmtpClient(SmtpEvents events = {});
    ~SmtpClient();

    // Dialogue steps 1-3 (connect, implicit TLS, greeting, EHLO/HELO) and 4 (STARTTLS).
    void Connect(const SmtpSettings& settings);
    // Steps 5-6 (login, RSET, MAIL, RCPT, DATA, message, "."); returns the reply to ".".
    SmtpReply Send(const MailMessage& message);
    // QUIT (221 required), then close. Closing happens also when QUIT fails.
    void Disconnect();
    bool Connected() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Builds the message text (headers, MIME, CR LF line ends, dot-stuffing) as sent after DATA,
// without the final ".". Throws SmtpError on CR/LF in from, to or subject. A non-empty
// messageId (with its angle brackets) adds a Message-ID header.
std::string ComposeMessage(const MailMessage& message, const std::string& dateHeader,
                           const std::string& messageId = {});

// The address for MAIL FROM / RCPT TO: the text between the angle brackets of "Name <addr>",
// otherwise the whole text without surrounding blanks.
std::string ExtractAddress(const std::string& addressText);

// An RFC 5322 date of the given moment in local time with its offset,
// e.g. "Tue, 16 Aug 2011 13:55:35 +0200".
std::string FormatMailDate(std::time_t when);

// Takes one complete reply (all its continuation lines) off the front of the received bytes;
// std::nullopt while the reply is still incomplete. Throws SmtpError on a line that is not a
// reply line.
std::optional<SmtpReply> TakeReply(std::string& received);
