#include "mail/LoginRemedy.h"

#include <algorithm>

namespace {

constexpr std::string_view kReadmeSection = "README, Abschnitt \"Login to the mail server\"";

std::string OfferedText(const std::vector<std::string>& offered) {
    if (offered.empty()) {
        return "keines";
    }
    std::string text;
    for (const std::string& mechanism : offered) {
        if (!text.empty()) {
            text += ' ';
        }
        text += mechanism;
    }
    return text;
}

bool Offers(const std::vector<std::string>& offered, std::string_view mechanism) {
    return std::find(offered.begin(), offered.end(), mechanism) != offered.end();
}

}  // namespace

bool HasEnhancedStatus(const SmtpReply& reply, std::string_view code) {
    if (reply.lines.empty()) {
        return false;
    }
    const std::string& line = reply.lines.front();
    return line.compare(0, code.size(), code) == 0 &&
           (line.size() == code.size() || line[code.size()] == ' ');
}

std::string LoginRemedy(const SmtpReply& reply, std::string_view mechanism,
                        const std::vector<std::string>& offered) {
    const bool password = mechanism == "LOGIN" || mechanism == "PLAIN";
    // Microsoft 365 with basic authentication off: 5.7.139; older tenants say 5.7.3.
    if (password && reply.code == 535 && Offers(offered, "XOAUTH2") &&
        (HasEnhancedStatus(reply, "5.7.139") || HasEnhancedStatus(reply, "5.7.3"))) {
        return "Der Mailserver nimmt keine Anmeldung mit Passwort mehr an (Basisauthentifizierung "
               "abgeschaltet): Quarvis auf OAuth 2.0 umstellen, mit Auth=OAuth2 und den "
               "OAuth-Schlüsseln im Abschnitt [SMTP] der Einstellungsdatei (" +
               std::string(kReadmeSection) + ").";
    }
    // Google with 2-step verification: the account password is never taken for SMTP.
    if (password && reply.code == 534 && HasEnhancedStatus(reply, "5.7.9")) {
        return "Der Mailserver verlangt ein App-Passwort: im Google-Konto unter Sicherheit ein "
               "App-Passwort anlegen und es als Passwort eintragen.";
    }
    if (mechanism == "XOAUTH2" && reply.code == 535) {
        return "Der Mailserver hat das Zugriffstoken abgelehnt: in Exchange Online den "
               "Dienstprinzipal der App und sein Recht auf das Postfach prüfen, und dass "
               "Username dieses Postfach nennt (" +
               std::string(kReadmeSection) + ").";
    }
    return {};
}

std::string NoUsableMechanismRemedy(const std::vector<std::string>& offered, bool startTlsOffered) {
    std::string text =
        "Der Mailserver verlangt eine Anmeldung, bietet aber kein Verfahren an, das Quarvis "
        "beherrscht (angeboten: " +
        OfferedText(offered) + "; Quarvis kann LOGIN, PLAIN und mit Auth=OAuth2 XOAUTH2).";
    if (startTlsOffered) {
        text +=
            " Viele Server bieten die Anmeldung erst nach STARTTLS an: eine TLS-Einstellung "
            "mit STARTTLS wählen.";
    }
    return text;
}

std::string NoXoauth2Text(const std::vector<std::string>& offered) {
    return "Der SMTP-Server bietet keine Anmeldung mit XOAUTH2 an (angeboten: " +
           OfferedText(offered) + "); mit Auth=OAuth2 wird keine Mail ohne Anmeldung gesendet.";
}
