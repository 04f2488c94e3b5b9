#include "OAuthToken.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "HttpFailureText.h"
#include "mail/ServerTextFilter.h"
#include "texts/login_words.h"

namespace {

constexpr int kTokenTimeoutMilliseconds = 20 * 1000;
// A token reply is well under 10 KB; anything this large is not one.
constexpr std::size_t kMaximumTokenReplyBytes = 64 * 1024;
// A token is renewed this long before its end (at most), so that it never runs out between
// being handed to the mail server and the server checking it.
constexpr std::chrono::seconds kRenewBefore{5 * 60};

std::string Peer(const OAuthClient& client) {
    return Say(LoginWords::TokenEndpoint, TokenEndpointText(client.tokenUrl));
}

// The endpoint's own words go through the filter: they could echo the secret, carry control
// characters or run on without end. Microsoft's descriptions add trace and correlation ids on
// lines of their own; the first line says what went wrong.
std::string EndpointText(const std::string& text, const OAuthClient& client) {
    const std::string firstLine = text.substr(0, text.find_first_of("\r\n"));
    return ServerTextFilter({client.clientSecret}).Printable(firstLine);
}

std::string StringField(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// What the administrator can do about a refusal, where the endpoint's description tells: a
// sentence after the refusal's, or empty.
std::string RefusalRemedy(const std::string& description) {
    if (description.rfind("AADSTS7000222", 0) == 0) {
        return " " + std::string(Words(LoginWords::SecretExpired));
    }
    if (description.rfind("AADSTS7000215", 0) == 0) {
        return " " + std::string(Words(LoginWords::SecretIdNotValue));
    }
    return {};
}

[[noreturn]] void Refused(const platform::HttpReply& reply, const OAuthClient& client) {
    const std::string status = std::to_string(reply.status);
    const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
    const std::string error = body.is_object() ? StringField(body, "error") : "";
    const std::string description = body.is_object() ? StringField(body, "error_description") : "";
    if (error.empty() && description.empty()) {
        throw OAuthError(Say(LoginWords::RefusedNoReason, Peer(client), status));
    }
    // The sentence ends with the description's own full stop where it has one.
    std::string said = description.empty() ? "" : EndpointText(description, client);
    if (!said.empty() && said.back() == '.') {
        said.pop_back();
    }
    std::string text;
    if (description.empty()) {
        text = Say(LoginWords::RefusedError, Peer(client), status, EndpointText(error, client));
    } else if (error.empty()) {
        text = Say(LoginWords::RefusedDescription, Peer(client), status, said);
    } else {
        text = Say(LoginWords::RefusedErrorDescription, Peer(client), status,
                   EndpointText(error, client), said);
    }
    throw OAuthError(text + RefusalRemedy(description));
}

std::chrono::seconds LifetimeOf(const nlohmann::json& expiresIn) {
    long long seconds = 0;
    // Microsoft's older endpoint sends the number as a string.
    if (expiresIn.is_number_integer()) {
        seconds = expiresIn.get<long long>();
    } else if (expiresIn.is_string()) {
        try {
            seconds = std::stoll(expiresIn.get<std::string>());
        } catch (const std::exception&) {
            seconds = 0;
        }
    }
    return std::chrono::seconds(std::max(0LL, seconds));
}

}  // namespace

void CheckOAuthClient(const OAuthClient& client) {
    if (client.tokenUrl.empty()) {
        throw OAuthError(std::string(Words(LoginWords::TokenUrlMissing)));
    }
    const auto url = base::ParseHttpUrl(client.tokenUrl);
    if (!url || url->scheme != "https") {
        throw OAuthError(std::string(Words(LoginWords::TokenUrlNotHttps)));
    }
    if (client.clientId.empty()) {
        throw OAuthError(std::string(Words(LoginWords::ClientIdMissing)));
    }
    if (client.clientSecret.empty()) {
        throw OAuthError(std::string(Words(LoginWords::ClientSecretMissing)));
    }
}

std::string TokenEndpointText(const std::string& tokenUrl) {
    const auto url = base::ParseHttpUrl(tokenUrl);
    if (!url) {
        return std::string(Words(LoginWords::NoValidAddress));
    }
    return base::UrlOrigin(*url) +
           url->pathAndQuery.substr(0, url->pathAndQuery.find_first_of("?#"));
}

AccessToken TokenFromReply(const platform::HttpReply& reply, const OAuthClient& client) {
    if (reply.status < 200 || reply.status > 299) {
        if (reply.status >= 300 && reply.status <= 399) {
            throw OAuthError(
                Say(LoginWords::Redirected, Peer(client), std::to_string(reply.status)));
        }
        Refused(reply, client);
    }
    const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        const std::string status = std::to_string(reply.status);
        throw OAuthError(reply.contentType.empty() ? Say(LoginWords::NotJson, Peer(client), status)
                                                   : Say(LoginWords::NotJsonOfType, Peer(client),
                                                         status, reply.contentType));
    }
    AccessToken token;
    token.value = StringField(body, "access_token");
    if (token.value.empty()) {
        throw OAuthError(Say(LoginWords::NoAccessToken, Peer(client)));
    }
    if (const auto expiresIn = body.find("expires_in"); expiresIn != body.end()) {
        token.lifetime = LifetimeOf(*expiresIn);
    }
    return token;
}

OAuthTokens::OAuthTokens(Post post, std::function<Clock::time_point()> now)
    : post_(std::move(post)), now_(std::move(now)) {}

std::string OAuthTokens::Token(const OAuthClient& client, bool fresh,
                               const platform::AbortProbe& abortRequested) {
    // The secret is part of the key: a new secret in the settings must not reuse a token that
    // the old one got.
    const std::string key =
        client.tokenUrl + '\n' + client.clientId + '\n' + client.scope + '\n' + client.clientSecret;
    if (!fresh && key == keptFor_ && !kept_.empty() && now_() < renewAt_) {
        return kept_;
    }
    kept_.clear();
    CheckOAuthClient(client);
    platform::HttpOptions options;
    options.timeoutMilliseconds = kTokenTimeoutMilliseconds;
    options.maximumReplyBytes = kMaximumTokenReplyBytes;
    options.abortRequested = abortRequested;
    platform::HttpReply reply;
    try {
        reply = post_(client.tokenUrl,
                      {{"grant_type", "client_credentials"},
                       {"client_id", client.clientId},
                       {"client_secret", client.clientSecret},
                       {"scope", client.scope}},
                      options);
    } catch (const platform::HttpError& error) {
        throw OAuthError(HttpFailureText(error, Peer(client), options));
    }
    const AccessToken token = TokenFromReply(reply, client);
    const auto margin = std::min(kRenewBefore, token.lifetime / 4);
    keptFor_ = key;
    kept_ = token.value;
    renewAt_ = now_() + token.lifetime - margin;
    return kept_;
}

OAuthTokens& ProcessOAuthTokens() {
    static OAuthTokens tokens;
    return tokens;
}
