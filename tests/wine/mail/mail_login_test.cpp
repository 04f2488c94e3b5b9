// The mail login of the Windows programs (SChannel for SMTP, WinHTTP for the token) against the
// local stand-ins: a submission port that offers PLAIN only, after STARTTLS, and a hosted
// provider (HTTPS token endpoint, SMTP server that takes only its tokens). mail_login_tests.sh
// starts the servers and passes their ports and mail folders in the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "MailSettings.h"
#include "OAuthToken.h"
#include "mail/SendOneMail.h"
#include "platform/files.h"

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        ADD_FAILURE() << name << " is not set; run through mail_login_tests.sh";
        return std::string();
    }
    return value;
}

// The summary the SMTP test server writes next to the first mail it took.
std::string FirstMailSummary(const char* folderVariable) {
    std::string path = Environment(folderVariable);
    path += "\\0001.json";
    return platform::ReadFileBytes(path);
}

MailSettings MailTo(const char* portVariable) {
    return {.from = "alarm@contoso.example",
            .to = "admin@contoso.example",
            .subject = "Quarantäne geändert",
            .body = "Neue Datei\r\n",
            .server = "127.0.0.1",
            .tlsIndex = "2",
            .port = Environment(portVariable),
            .username = "",
            .password = "",
            .leftOutRecipients = {},
            .login = {}};
}

MailSettings OAuthMail(const std::string& secret) {
    MailSettings mail = MailTo("QUARVIS_MAIL_PORT_HOSTED");
    mail.username = "alarm@contoso.example";
    mail.password = secret;
    // Wine's certificate check matches no IP address entry: the endpoint goes by name.
    // Built by appending: "literal" + std::string makes GCC 12 report a false -Wrestrict.
    std::string tokenUrl = "https://localhost:";
    tokenUrl += Environment("QUARVIS_MAIL_PORT_TOKEN");
    tokenUrl += "/contoso.example/oauth2/v2.0/token";
    mail.login = {"OAuth2", tokenUrl, "quarvis-app", ""};
    return mail;
}

TEST(MailLogin, PlainOnlyServerTakesTheLoginAfterStartTls) {
    MailSettings mail = MailTo("QUARVIS_MAIL_PORT_PLAIN");
    mail.username = "alice";
    mail.password = "Gehe1m Wort!";
    SmtpClient client;
    SendOneMail(client, SmtpSettingsOf(mail), MailMessageOf(mail));
    const std::string summary = FirstMailSummary("QUARVIS_MAIL_FOLDER_PLAIN");
    EXPECT_NE(summary.find("\"auth_user\": \"alice\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"tls\": true"), std::string::npos) << summary;
}

TEST(MailLogin, OAuthTokenFromTheEndpointOpensTheHostedServer) {
    const MailSettings mail = OAuthMail("geheim");
    SmtpClient client;
    SendOneMail(client, SmtpSettingsOf(mail), MailMessageOf(mail));
    const std::string summary = FirstMailSummary("QUARVIS_MAIL_FOLDER_HOSTED");
    EXPECT_NE(summary.find("\"auth_user\": \"alarm@contoso.example\""), std::string::npos)
        << summary;
}

TEST(MailLogin, RefusedSecretNamesTheEndpointsErrorAndNotTheSecret) {
    const MailSettings mail = OAuthMail("falsches-geheimnis");
    SmtpClient client;
    try {
        SendOneMail(client, SmtpSettingsOf(mail), MailMessageOf(mail));
        FAIL() << "no error";
    } catch (const OAuthError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("(HTTP 401, invalid_client): AADSTS7000215"), std::string::npos)
            << message;
        EXPECT_EQ(message.find("falsches-geheimnis"), std::string::npos) << message;
    }
    EXPECT_FALSE(client.Connected());
}

}  // namespace
