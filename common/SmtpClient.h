// SMTP client for one plain-text mail to one recipient, with optional implicit TLS or STARTTLS
// and AUTH LOGIN. Used by the service's notification mail and the settings window's test mail.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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

// Server text as it may appear in any message (exception, event log, standard error, debug log,
// message box). A hostile or broken server must not be able to overwrite what an administrator
// sees (escape sequences, bare CR), flood it, or make us show the login it was sent: the forms
// of the user name and password (clear and Base64, as AUTH LOGIN sends them) are masked first,
// then control characters are shown escaped ("\x1B") and the text is cut with a mark.
class ServerTextFilter {
  public:
    ServerTextFilter() = default;
    ServerTextFilter(const std::string& username, const std::string& password);
    // One piece of text; line breaks in it are escaped like every other control character.
    std::string Printable(std::string_view text) const;
    // A reply for showing: every line filtered, lines and characters bounded over the whole reply.
    SmtpReply Printable(const SmtpReply& reply) const;

  private:
    std::vector<std::string> secrets_;  // longest first, so no longer form is left half-masked
};

// A reply other than the required one; what() is the reply code and the reply text. The client
// passes replies through its ServerTextFilter first.
class SmtpReplyError : public std::runtime_error {
  public:
    SmtpReplyError(const SmtpReply& reply);
    const SmtpReply& Reply() const { return reply_; }

  private:
    SmtpReply reply_;
};

struct SmtpSettings {
    std::string host;
    int port = 25;
    TlsMode tlsMode = TlsMode::None;
    std::string username;  // empty: no login
    std::string password;
    int connectTimeoutMilliseconds = 2000;
    // Every reply must be complete within this time: a deadline for the whole reply, so a server
    // that trickles bytes or continuation lines cannot stretch it.
    int readTimeoutMilliseconds = 2000;
    // The reply to the final ".": servers run their virus and spam filters before they answer,
    // and RFC 5321 (4.5.3.2.6) asks clients to wait 10 minutes for it. Giving up earlier turns a
    // slow but accepted mail into a failure and a second mail after the restart.
    int dataTerminationTimeoutMilliseconds = 10 * 60 * 1000;
    // The whole dialogue, from connecting to closing: the final reply's 10 minutes plus a
    // generous minute for every other step together (they take a few seconds at most).
    int dialogueTimeoutMilliseconds = 11 * 60 * 1000;
    // Asked while the client waits on the server; true closes the connection and ends the call
    // with platform::NetworkAborted within a second (the service's stop). May be empty.
    platform::AbortProbe abortRequested;
};

struct MailMessage {
    std::string from;  // "addr" or "Name <addr>"
    std::string to;    // one address, same forms
    std::string subject;
    std::string body;  // lines separated by CR LF, LF or CR
};

// Errors of our own making (not-a-number port, CR/LF in an address, STARTTLS not offered, ...).
class SmtpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The server accepted the mail (250 to the final "."), but closing the dialogue failed (QUIT
// refused or the connection lost). The mail counts as sent; the failure is still reported.
class SmtpQuitError : public SmtpError {
  public:
    using SmtpError::SmtpError;
};

// A sender or recipient setting: "addr" or "Name <addr>", addr an RFC 5321 mailbox.
struct Mailbox {
    std::string displayName;     // without enclosing quotes; empty when none is given
    std::string address;         // local-part@domain, as it goes into MAIL FROM / RCPT TO
    bool needsSmtpUtf8 = false;  // the address holds non-ASCII characters (RFC 6531)
};

// Throws SmtpError naming the field ("Absender", "Empfänger") for an empty text, anything that is
// not one mailbox (blanks, '<', '>', control characters or parameters in the address), and text
// that is not UTF-8.
Mailbox ParseMailbox(const std::string& text, const std::string& fieldName);
// Both addresses of the message, checked before the connection is made.
void CheckMailAddresses(const MailMessage& message);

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
    // Steps 5-6 (login, RSET, MAIL, RCPT, DATA, message, "."); returns the reply to "." as
    // filtered for showing. The addresses are checked before any command goes out.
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

// An RFC 5322 date of the given moment in local time with its offset,
// e.g. "Tue, 16 Aug 2011 13:55:35 +0200".
std::string FormatMailDate(std::time_t when);

// Takes one complete reply (all its continuation lines) off the front of the received bytes;
// std::nullopt while the reply is still incomplete. Throws SmtpError on a line that is not a
// reply line (showing the line through the filter).
std::optional<SmtpReply> TakeReply(std::string& received, const ServerTextFilter& filter = {});
