// The programs' words for the login at the mail server: the settings of Auth=OAuth2, the token
// endpoint's replies, and what the administrator can do about a refused or unsafe login.
#pragma once

#include <string_view>

#include "texts/say.h"

enum class LoginWords {
    // The settings of the login.
    AuthInvalid,          // %1 the stored value of Auth
    UsernameMissing,      // Auth=OAuth2 without Username
    TokenUrlMissing,      // Auth=OAuth2 without OAuthTokenUrl
    TokenUrlNotHttps,     // OAuthTokenUrl not an https URL with a host
    ClientIdMissing,      // Auth=OAuth2 without OAuthClientId
    ClientSecretMissing,  // Auth=OAuth2 without the client secret (the password)
    TokenSourceMissing,   // the mail client was handed no way to get a token
    // The token endpoint.
    TokenEndpoint,       // the peer of the sentences below: %1 the endpoint's URL without query
    NoValidAddress,      // the endpoint's URL in place of one that cannot be read
    Redirected,          // %1 the peer, %2 the HTTP status
    RefusedNoReason,     // %1 the peer, %2 the HTTP status
    RefusedError,        // %1 the peer, %2 the HTTP status, %3 the endpoint's error code
    RefusedDescription,  // %1 the peer, %2 the HTTP status, %3 its description, no final '.'
    RefusedErrorDescription,  // %1 the peer, %2 the HTTP status, %3 the error code,
                              // %4 the description without its final '.'
    SecretExpired,            // a sentence after a refusal: the client secret ran out
    SecretIdNotValue,         // a sentence after a refusal: the secret's id was entered
    NotJson,                  // %1 the peer, %2 the HTTP status
    NotJsonOfType,            // %1 the peer, %2 the HTTP status, %3 the reply's Content-Type
    NoAccessToken,            // %1 the peer
    // The mail server's side of the login.
    BasicAuthOff,       // a password no longer taken: OAuth 2.0 needed
    AppPasswordNeeded,  // the account password not taken: an app password needed
    TokenRefused,       // the server refused the access token
    NoUsableMechanism,  // %1 the mechanisms offered (or NoneOffered)
    StartTlsFirst,      // a sentence after NoUsableMechanism when STARTTLS is offered
    NoXoauth2,          // %1 the mechanisms offered (or NoneOffered)
    NoneOffered,        // the list of offered mechanisms when there is none
    CleartextPassword,  // %1 the mechanism, %2 the server
    CleartextToken,     // %1 the mechanism, %2 the server
};
std::string_view Words(LoginWords id);
