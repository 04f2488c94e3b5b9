/*
 * Maps each LoginWords id to a German message about signing in to the mail server. The texts cover
 * checks of the Auth, Username, OAuthTokenUrl, OAuthClientId and Password keys in the [SMTP]
 * section, answers from the OAuth token endpoint, and refusals or offers from the SMTP server.
 * Most texts end with the step the user should take, and an id outside the enum yields an empty
 * view.
 */
#include "texts/login_words.h"

std::string_view Words(LoginWords id) {
    switch (id) {
        case LoginWords::AuthInvalid:
            // Auth accepts empty or Login for name and password, and OAuth2 for OAuth 2.0; %1 is
            // the value that was found, in quotes.
            return "Ungültiger Wert für Auth im Abschnitt [SMTP] der Einstellungsdatei: \"%1\" "
                   "(erlaubt: leer oder Login für Benutzername und Passwort, OAuth2 für OAuth "
                   "2.0).";
        case LoginWords::UsernameMissing:
            return "Für Auth=OAuth2 fehlt Username im Abschnitt [SMTP] der Einstellungsdatei (das "
                   "Postfach, das sendet).";
        case LoginWords::TokenUrlMissing:
            return "Für Auth=OAuth2 fehlt OAuthTokenUrl im Abschnitt [SMTP] der "
                   "Einstellungsdatei (der Token-Endpunkt des Anbieters).";
        case LoginWords::TokenUrlNotHttps:
            // The text gives the rule that the token address must be https with a host name,
            // because the client secret is sent to it.
            return "OAuthTokenUrl im Abschnitt [SMTP] der Einstellungsdatei muss eine "
                   "https://-Adresse mit Hostnamen sein: das Client-Geheimnis geht nur "
                   "verschlüsselt hinaus.";
        case LoginWords::ClientIdMissing:
            return "Für Auth=OAuth2 fehlt OAuthClientId im Abschnitt [SMTP] der "
                   "Einstellungsdatei (die Anwendungs-ID der App-Registrierung).";
        case LoginWords::ClientSecretMissing:
            // The client secret has no key of its own: it is stored as Password in [SMTP], which
            // the settings window shows as its password field.
            return "Für Auth=OAuth2 fehlt das Client-Geheimnis: es gehört als Password in den "
                   "Abschnitt [SMTP] (im Einstellungsfenster: das Passwortfeld).";
        case LoginWords::TokenSourceMissing:
            return "Für Auth=OAuth2 fehlt die Quelle des Zugriffstokens.";
        case LoginWords::TokenEndpoint:
            return "Der Token-Endpunkt %1";
        case LoginWords::NoValidAddress:
            return "(keine gültige Adresse)";
        case LoginWords::Redirected:
            // The text tells the user that redirects are not followed; %1 names the endpoint and
            // %2 the HTTP status.
            return "%1 leitet weiter (HTTP %2); Weiterleitungen werden nicht verfolgt: "
                   "OAuthTokenUrl im Abschnitt [SMTP] der Einstellungsdatei prüfen.";
        case LoginWords::RefusedNoReason:
            // The four Refused texts cover every mix of the reply's error and description. They
            // hold neither, the error only as %3, the description only as %3, or both as %3 and
            // %4.
            return "%1 hat die Anfrage abgelehnt (HTTP %2) und keinen Grund genannt.";
        case LoginWords::RefusedError:
            return "%1 hat die Anfrage abgelehnt (HTTP %2, %3).";
        case LoginWords::RefusedDescription:
            return "%1 hat die Anfrage abgelehnt (HTTP %2): %3.";
        case LoginWords::RefusedErrorDescription:
            return "%1 hat die Anfrage abgelehnt (HTTP %2, %3): %4.";
        case LoginWords::SecretExpired:
            // The expiry text states that such secrets last at most two years and asks for a new
            // secret's value as Password.
            return "Das Client-Geheimnis ist abgelaufen (solche Geheimnisse gelten höchstens zwei "
                   "Jahre): in der App-Registrierung ein neues Geheimnis anlegen und seinen Wert "
                   "als Password eintragen.";
        case LoginWords::SecretIdNotValue:
            return "Als Password gehört der Wert des Client-Geheimnisses hinein, nicht seine ID.";
        case LoginWords::NotJson:
            // NotJson and NotJsonOfType differ only in the extra %3 that NotJsonOfType places
            // after the status.
            return "%1 hat kein JSON geantwortet (HTTP %2): ist OAuthTokenUrl im Abschnitt [SMTP] "
                   "der Einstellungsdatei der Token-Endpunkt?";
        case LoginWords::NotJsonOfType:
            return "%1 hat kein JSON geantwortet (HTTP %2, %3): ist OAuthTokenUrl im Abschnitt "
                   "[SMTP] der Einstellungsdatei der Token-Endpunkt?";
        case LoginWords::NoAccessToken:
            return "%1 hat kein access_token geschickt.";
        case LoginWords::BasicAuthOff:
            return "Der Mailserver nimmt keine Anmeldung mit Passwort mehr an "
                   "(Basisauthentifizierung abgeschaltet): Quarvis auf OAuth 2.0 umstellen, mit "
                   "Auth=OAuth2 und den OAuth-Schlüsseln im Abschnitt [SMTP] der "
                   "Einstellungsdatei (README, Abschnitt \"Login to the mail server\").";
        case LoginWords::AppPasswordNeeded:
            return "Der Mailserver verlangt ein App-Passwort: im Google-Konto unter Sicherheit ein "
                   "App-Passwort anlegen und es als Passwort eintragen.";
        case LoginWords::TokenRefused:
            return "Der Mailserver hat das Zugriffstoken abgelehnt: in Exchange Online den "
                   "Dienstprinzipal der App und sein Recht auf das Postfach prüfen, und dass "
                   "Username dieses Postfach nennt (README, Abschnitt \"Login to the mail "
                   "server\").";
        case LoginWords::NoUsableMechanism:
            // %1 lists the mechanisms offered. The text names LOGIN and PLAIN, plus XOAUTH2 under
            // Auth=OAuth2, as the ones supported.
            return "Der Mailserver verlangt eine Anmeldung, bietet aber kein Verfahren an, das "
                   "Quarvis beherrscht (angeboten: %1; Quarvis kann LOGIN, PLAIN und mit "
                   "Auth=OAuth2 XOAUTH2).";
        case LoginWords::StartTlsFirst:
            return "Viele Server bieten die Anmeldung erst nach STARTTLS an: eine TLS-Einstellung "
                   "mit STARTTLS wählen.";
        case LoginWords::NoXoauth2:
            // With Auth=OAuth2 the text says no mail goes out without signing in. NoneOffered,
            // "none", can fill %1 when the server lists no mechanism.
            return "Der SMTP-Server bietet keine Anmeldung mit XOAUTH2 an (angeboten: %1); mit "
                   "Auth=OAuth2 wird keine Mail ohne Anmeldung gesendet.";
        case LoginWords::NoneOffered:
            return "keines";
        case LoginWords::CleartextPassword:
            // %1 is the mechanism and %2 the server. The two Cleartext texts differ only in
            // whether name and password or the access token is said to be readable on the way.
            return "Die Anmeldung (%1) am SMTP-Server %2 geht unverschlüsselt über das Netz: "
                   "Benutzername und Passwort sind unterwegs lesbar. Eine TLS-Einstellung wählen, "
                   "die der Server unterstützt.";
        case LoginWords::CleartextToken:
            return "Die Anmeldung (%1) am SMTP-Server %2 geht unverschlüsselt über das Netz: das "
                   "Zugriffstoken ist unterwegs lesbar. Eine TLS-Einstellung wählen, die der "
                   "Server unterstützt.";
    }
    return {};
}
