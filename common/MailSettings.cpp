/*
 * Reads the mail settings in one of two fixed orders, one read per setting, and turns them into
 * what the SMTP client takes. ReadMailSettings fills the plain fields directly, converts the
 * recipients, password and body as soon as their inputs are read, and then reads the login keys.
 * SmtpSettingsOf checks the TLS position, port and login, and for OAuth2 hands the client a token
 * callback.
 */
#include "MailSettings.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "AddressSettings.h"
#include "MultiLineValue.h"
#include "OAuthToken.h"
#include "PasswordStore.h"
#include "Settings.h"
#include "TextConversion.h"
#include "platform/text.h"
#include "texts/login_words.h"
#include "texts/settings_words.h"

namespace {

// Valid TLS positions are 0 to 3; SmtpSettingsOf rejects anything else, such as "4" or "-1".
constexpr int TlsPositions = 4;

// The orders the debug log shows: the change mail's, and the window's filling of its fields.
constexpr std::array<Setting, 11> ChangeMailOrder = {
    Setting::PasswordScrambled, Setting::Password,   Setting::Subject,  Setting::WatchedFolder,
    Setting::Message,           Setting::SmtpServer, Setting::TlsIndex, Setting::SmtpPort,
    Setting::Username,          Setting::To,         Setting::From};
// Both orders read PasswordScrambled before Password, because decoding the password needs the
// flag; the body is made once the later of Message and WatchedFolder has been read.
constexpr std::array<Setting, 11> WindowOrder = {
    Setting::From,     Setting::To,           Setting::SmtpServer,
    Setting::TlsIndex, Setting::SmtpPort,     Setting::Subject,
    Setting::Message,  Setting::Username,     Setting::PasswordScrambled,
    Setting::Password, Setting::WatchedFolder};

// The field that takes a setting as it is read; nullptr for those that are converted first.
std::string* PlainField(MailSettings& mail, Setting setting) {
    // Six settings are copied as read; To, the password pair, Message and WatchedFolder return
    // null and go to their own branches.
    switch (setting) {
        case Setting::From:
            return &mail.from;
        case Setting::Subject:
            return &mail.subject;
        case Setting::SmtpServer:
            return &mail.server;
        case Setting::TlsIndex:
            return &mail.tlsIndex;
        case Setting::SmtpPort:
            return &mail.port;
        case Setting::Username:
            return &mail.username;
        default:
            return nullptr;
    }
}

}  // namespace

// The value is compared upper-cased, so "login" and "oAuth2" are accepted and "Basic" throws.
SmtpAuth AuthOf(const std::string& value) {
    const std::string upper = platform::ToUpper(value);
    if (upper.empty() || upper == "LOGIN") {
        return SmtpAuth::Password;
    }
    if (upper == "OAUTH2") {
        return SmtpAuth::OAuth2;
    }
    throw ConversionError(Say(LoginWords::AuthInvalid, value));
}

MailSettings ReadMailSettings(MailSettingsReader reader, const MailBodyMaker& makeBody) {
    const bool window = reader == MailSettingsReader::Window;
    const Reader defaults = window ? Reader::Window : Reader::Service;
    MailSettings mail;
    bool scrambled = false;
    std::optional<std::string> messageTemplate;
    std::optional<std::string> folder;
    // The branches are exclusive, and the body check below runs after every step, so the body is
    // made at the step where both of its inputs first exist.
    for (const Setting setting : window ? WindowOrder : ChangeMailOrder) {
        if (setting == Setting::To) {
            SortOutRecipients(mail, ReadSettingValue(setting, defaults));
        } else if (std::string* field = PlainField(mail, setting)) {
            *field = ReadSetting(setting, defaults);
        } else if (setting == Setting::PasswordScrambled) {
            // The service takes every value but "0" (its default for an empty one) for a
            // scrambled password; the window decodes the stored value as its password box does.
            scrambled = window ? StoredPasswordIsScrambled(ReadSetting(setting, Reader::AsStored))
                               : ReadSetting(setting, defaults) != "0";
        } else if (setting == Setting::Password) {
            // An unreadable protected password throws here and ends the reading at this setting.
            mail.password = PasswordFromStoredForm(ReadSetting(setting, defaults), scrambled);
        } else if (setting == Setting::Message) {
            messageTemplate = DecodeMultiLineValue(ReadSetting(setting, defaults));
        } else if (setting == Setting::WatchedFolder) {
            folder = ReadSetting(setting, defaults);
        }
        // Resetting the template keeps later steps from making the body again.
        if (messageTemplate && folder) {
            mail.body = makeBody(*messageTemplate, *folder);
            messageTemplate.reset();
        }
    }
    mail.login = ReadMailLogin(defaults);
    return mail;
}

void SortOutRecipients(MailSettings& mail, const platform::ProfileValue& to) {
    const RecipientList list = RecipientsOf(to);
    mail.leftOutRecipients = list.problems;
    // With no usable entry and no cut, the whole text is kept so that the send fails with its own
    // address error; otherwise MailRecipients builds the value.
    mail.to = list.usable.empty() && !to.cut ? to.text : MailRecipients(list, to);
}

MailLogin ReadMailLogin(Reader reader) {
    MailLogin login;
    login.auth = ReadSetting(Setting::Auth, reader);
    // The OAuth keys are read only for OAuth2, and an unknown Auth value throws before any of them
    // is read.
    if (AuthOf(login.auth) == SmtpAuth::OAuth2) {
        login.oauthTokenUrl = ReadSetting(Setting::OAuthTokenUrl, reader);
        login.oauthClientId = ReadSetting(Setting::OAuthClientId, reader);
        login.oauthScope = ReadSetting(Setting::OAuthScope, reader);
    }
    return login;
}

SmtpSettings SmtpSettingsOf(const MailSettings& mail) {
    SmtpSettings settings;
    settings.host = mail.server;
    // For example, "2" passes and is mapped by TlsModeFromIndex, while "4" fails this range check.
    const int tlsPosition = TextToInt(mail.tlsIndex);
    if (tlsPosition < 0 || tlsPosition >= TlsPositions)
        throw std::runtime_error(std::string(Words(SettingsWords::NoTlsSetting)));
    settings.tlsMode = TlsModeFromIndex(tlsPosition);
    // For example, "587" passes, while "0" or "70000" throws with the typed text.
    const int port = TextToInt(mail.port);
    if (port < 1 || port > 65535)
        throw ConversionError(Say(SettingsWords::NotPort, mail.port));
    settings.port = port;
    settings.username = mail.username;
    settings.password = mail.password;
    settings.auth = AuthOf(mail.login.auth);
    if (settings.auth == SmtpAuth::OAuth2) {
        if (mail.username.empty()) {
            throw OAuthError(std::string(Words(LoginWords::UsernameMissing)));
        }
        const MailLogin& login = mail.login;
        // The Password setting serves as the client secret, and an empty scope falls back to
        // kDefaultOAuthScope.
        const OAuthClient client{login.oauthTokenUrl, login.oauthClientId, mail.password,
                                 login.oauthScope.empty() ? kDefaultOAuthScope : login.oauthScope};
        CheckOAuthClient(client);
        // The client is captured by value; each call asks the process's token cache, which reuses
        // a kept token unless fresh is set.
        settings.accessToken = [client](bool fresh, const platform::AbortProbe& abortRequested) {
            return ProcessOAuthTokens().Token(client, fresh, abortRequested);
        };
    }
    return settings;
}

MailMessage MailMessageOf(const MailSettings& mail) {
    return {mail.from, mail.to, mail.subject, mail.body};
}
