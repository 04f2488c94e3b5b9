// The one step from the settings to a mail: the values as the settings file or the window holds
// them, read in one place and turned into what the SMTP client takes in one place. The service's
// change mail, "--once", "--test-mail" and the window's test mail all go through here, so a new
// mail setting is added here and nowhere else.
#pragma once

#include <functional>
#include <string>

#include "mail/SmtpClient.h"

// One mail and its server, each value a text as stored or as the window shows it: the TLS list
// position and the port as typed, the password in clear, the body already made from the
// template.
struct MailSettings {
    std::string from;
    std::string to;
    std::string subject;
    std::string body;
    std::string server;
    std::string tlsIndex;  // position in the TLS list, "0" to "3"
    std::string port;
    std::string username;  // empty: no login
    std::string password;
};

// Whose reads: the service's change mail reads with the service's defaults, in its own order;
// "--test-mail" reads as the settings window fills its fields, with the window's defaults.
enum class MailSettingsReader { ChangeMail, Window };

// Makes the body from the template (its line breaks decoded) and the watched folder.
using MailBodyMaker =
    std::function<std::string(const std::string& messageTemplate, const std::string& folder)>;

// Reads the mail settings afresh, one ReadSetting (and so one debug line) each, in the reader's
// order; the password is decoded as soon as it is read, the body made as soon as template and
// folder are, so that an error there ends the reading at that point.
MailSettings ReadMailSettings(MailSettingsReader reader, const MailBodyMaker& makeBody);

// What the SMTP client takes. Throws, in this order, for a TLS index that is not a number
// (ConversionError) or outside the list ("Keine TLS-Einstellung ausgewählt") and for a port that
// is not a number from 1 to 65535 (ConversionError); nothing has connected then.
SmtpSettings SmtpSettingsOf(const MailSettings& mail);
MailMessage MailMessageOf(const MailSettings& mail);
