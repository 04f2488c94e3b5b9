// SMTP client for one plain-text mail, with optional implicit TLS or STARTTLS and AUTH LOGIN or
// PLAIN.
// Used by the service's notification mail and the settings window's test mail (see
// SendOneMail.h); the pieces it is made of lie beside it in common/mail/.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mail/MailAddress.h"
#include "mail/MailMessage.h"
#include "mail/MessageComposition.h"
#include "mail/ReplyParsing.h"
#include "mail/ServerTextFilter.h"
#include "mail/SmtpError.h"
#include "mail/SmtpReply.h"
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

// How the client logs in when a user name is set ("Auth" in the settings file).
enum class SmtpAuth {
    Password,  // LOGIN when offered, else PLAIN, else none (a relay that allows the host)
    OAuth2,    // XOAUTH2 with a token from accessToken; a server without it is an error
};

struct SmtpSettings {
    std::string host;
    int port = 25;
    TlsMode tlsMode = TlsMode::None;
    std::string username;  // empty: no login
    std::string password;
    SmtpAuth auth = SmtpAuth::Password;
    // SmtpAuth::OAuth2: the bearer token for the mailbox username. fresh asks for a new one
    // instead of one kept from before (the server refused that one). Its errors end the send.
    std::function<std::string(bool fresh)> accessToken;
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
    // One wait is the exception: the reply to the final ".", which says whether the server took
    // the mail. A stop that comes then waits for it up to stopGraceMilliseconds (within
    // systemd's and the service manager's stop timeouts), so that an orderly stop never leaves a
    // delivered mail unrecorded to be sent again after the restart.
    platform::AbortProbe abortRequested;
    int stopGraceMilliseconds = 20 * 1000;
    // Called once when a stop is held back that way, with the most it may wait (may be empty).
    std::function<void(int milliseconds)> stopDeferred;
};

// Events of the client; any may be left empty.
struct SmtpEvents {
    std::function<void(const std::string& statusText)> onStatus;
    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    std::function<void(const std::string& address, const SmtpReply& reply)> onFailedRecipient;
    std::function<void()> onTlsNotAvailable;
    std::function<void()> onWork;
    // Before a login goes to another computer over a connection without TLS, so that the
    // secret travels in clear; gets the mechanism and the host.
    std::function<void(const std::string& mechanism, const std::string& host)> onCleartextLogin;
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
