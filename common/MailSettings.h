// The one step from the settings to a mail: the values as the settings file or the window holds
// them, read in one place and turned into what the SMTP client takes in one place. The service's
// change mail, "--once", "--test-mail" and the window's test mail all go through here, so a new
// mail setting is added here and nowhere else.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Settings.h"
#include "mail/SmtpClient.h"
#include "platform/profile.h"

// How to log in ("Auth": empty or "Login", or "OAuth2") and the app registration for OAuth2, as
// stored; the window has no fields for them and takes them from the file.
struct MailLogin {
    std::string auth;
    std::string oauthTokenUrl;
    std::string oauthClientId;
    std::string oauthScope;
};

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
    std::string username;  // empty: no login; with Auth=OAuth2 the mailbox that sends
    std::string password;  // with Auth=OAuth2 the client secret
    // The entries of "To" that get no mail (no mailbox, or cut by the limit of GetIni), one
    // sentence each; "to" then holds the others only (see SortOutRecipients).
    std::vector<std::string> leftOutRecipients;
    MailLogin login;
};

// Keeps in mail.to the entries of the recipient setting that can get the mail and names the
// others in mail.leftOutRecipients. With no usable entry, "to" keeps the whole text, so that the
// mail fails with its own address error; a cut value without one throws CutSettingError.
void SortOutRecipients(MailSettings& mail, const platform::ProfileValue& to);

// Whose reads: the service's change mail reads with the service's defaults, in its own order;
// "--test-mail" reads as the settings window fills its fields, with the window's defaults.
enum class MailSettingsReader { ChangeMail, Window };

// Makes the body from the template (its line breaks decoded) and the watched folder.
using MailBodyMaker =
    std::function<std::string(const std::string& messageTemplate, const std::string& folder)>;

// Reads the mail settings afresh, one ReadSetting (and so one debug line) each, in the reader's
// order; the password is decoded as soon as it is read, the body made as soon as template and
// folder are, so that an error there ends the reading at that point. A value that GetIni's limit
// cut is an error (CutSettingError), except in "To", whose whole entries before the cut still
// get the mail (SortOutRecipients).
MailSettings ReadMailSettings(MailSettingsReader reader, const MailBodyMaker& makeBody);

// "Auth" and, with Auth=OAuth2, the OAuth keys (read only when they are needed). The window's
// test mail takes them from the file this way.
MailLogin ReadMailLogin(Reader reader);

// What the SMTP client takes. Throws, in this order, for a TLS index that is not a number
// (ConversionError) or outside the list (SettingsWords::NoTlsSetting), for a port that
// is not a number from 1 to 65535 (ConversionError), for an unknown "Auth" value and, with
// Auth=OAuth2, for a missing mailbox, a token URL that is not https, a missing client id or
// secret; nothing has connected then. With Auth=OAuth2 the token comes from the process's
// OAuthTokens.
SmtpSettings SmtpSettingsOf(const MailSettings& mail);
MailMessage MailMessageOf(const MailSettings& mail);

// The "Auth" value: empty or "Login" (any case) is SmtpAuth::Password, "OAuth2" SmtpAuth::OAuth2;
// anything else throws ConversionError naming the key.
SmtpAuth AuthOf(const std::string& value);
