// OAuth 2.0 access tokens for the mail login (XOAUTH2), from the client-credentials grant: a
// form POST of the app's id and secret to the provider's token endpoint over HTTPS, its JSON
// reply read with a JSON library. A token is kept until shortly before it expires.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include "base/url.h"
#include "platform/http.h"

// The app registration: the endpoint, the application (client) id, the client secret (the
// "Password" setting) and the scope.
struct OAuthClient {
    std::string tokenUrl;
    std::string clientId;
    std::string clientSecret;
    std::string scope;
};

// A token that could not be had; the message names the endpoint and never the secret.
class OAuthError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Before anything connects: an https URL, a client id, a secret; the errors name the key.
void CheckOAuthClient(const OAuthClient& client);

// What the messages show of the endpoint: scheme, host and path, no query.
std::string TokenEndpointText(const std::string& tokenUrl);

struct AccessToken {
    std::string value;
    std::chrono::seconds lifetime{0};  // expires_in; 0 when the endpoint gave none
};

// The token of the endpoint's reply. A refusal names the endpoint's error and description (and
// what to do where the description tells); a reply that is no JSON or holds no access_token is
// an error naming the endpoint.
AccessToken TokenFromReply(const platform::HttpReply& reply, const OAuthClient& client);

class OAuthTokens {
  public:
    using Clock = std::chrono::steady_clock;
    using Post = std::function<platform::HttpReply(
        const std::string& url, const base::FormFields& fields, const platform::HttpOptions&)>;

    explicit OAuthTokens(Post post = platform::HttpPostForm,
                         std::function<Clock::time_point()> now = Clock::now);

    // The kept token while it is well before its end and was issued for this client; otherwise,
    // and always when fresh is set (the mail server refused the kept one), a new one.
    std::string Token(const OAuthClient& client, bool fresh,
                      const platform::AbortProbe& abortRequested);

  private:
    Post post_;
    std::function<Clock::time_point()> now_;
    std::string keptFor_;  // the client the kept token belongs to
    std::string kept_;
    Clock::time_point renewAt_{};
};

// The tokens of this process: the service keeps one across its mails.
OAuthTokens& ProcessOAuthTokens();
