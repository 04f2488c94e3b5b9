#include "mail/SendOneMail.h"

#include <exception>
#include <string>

#include "texts/failure_words.h"
#include "texts/mail_words.h"

SmtpReply SendOneMail(SmtpClient& client, const SmtpSettings& settings, const MailMessage& message,
                      const std::function<void(const SmtpReply& reply)>& accepted) {
    CheckMailAddresses(message);  // a bad address is reported before any connection is made

    client.Connect(settings);
    SmtpReply reply;
    try {
        reply = client.Send(message);
    } catch (...) {
        // The send's error is the one to report; a failing QUIT on the way out must not hide it.
        try {
            client.Disconnect();
        } catch (...) {
        }
        throw;
    }
    if (accepted) {
        accepted(reply);
    }
    try {
        client.Disconnect();
    } catch (const platform::NetworkAborted&) {
        // Stopped during QUIT: the server has the mail and the connection is closed.
    } catch (const std::exception& error) {
        throw SmtpQuitError(Say(MailWords::QuitFailed, SayFailure(error)));
    }
    return reply;
}

std::string RefusedRecipientText(const std::string& address, const SmtpReply& reply) {
    std::string said = std::to_string(reply.code);
    for (const std::string& line : reply.lines) {
        said += " " + line;
    }
    return Say(MailWords::RecipientRefused, address, said);
}
