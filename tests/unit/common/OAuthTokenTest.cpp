// The token of the client-credentials grant: when one is kept and when a new one is fetched, and
// how the endpoint's replies are read. The HTTP side is stood in for here; the real endpoint
// stand-in runs in tests/e2e/service/oauth_e2e.py.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OAuthToken.h"

namespace {

using Clock = OAuthTokens::Clock;

// The query string matters: error messages name the endpoint without it, as the 401 row expects.
const OAuthClient kClient{"https://login.example/tenant/oauth2/v2.0/token?x=1", "app", "s3cr3t",
                          "https://outlook.office365.com/.default"};

// Records each token request and answers it with a 200 JSON reply whose token is numbered by a
// running count, so a test can tell which call fetched it. The clock returns now, which moves only
// when a test moves it.
struct FakeEndpoint {
    int issued = 0;
    int expiresIn = 3600;
    std::vector<base::FormFields> requests;
    Clock::time_point now{};

    OAuthTokens Tokens() {
        return OAuthTokens(
            [this](const std::string&, const base::FormFields& fields,
                   const platform::HttpOptions&) {
                requests.push_back(fields);
                ++issued;
                return platform::HttpReply{
                    200, "application/json",
                    R"({"token_type":"Bearer","expires_in":)" + std::to_string(expiresIn) +
                        R"(,"access_token":"token-)" + std::to_string(issued) + "\"}"};
            },
            [this] { return now; });
    }
};

// A 3600-second token is reused at 54 minutes and replaced at 55. The first request must carry
// exactly the four client-credentials fields.
TEST(OAuthTokensTest, KeepsTheTokenUntilShortlyBeforeItsEnd) {
    FakeEndpoint endpoint;
    OAuthTokens tokens = endpoint.Tokens();
    EXPECT_EQ(tokens.Token(kClient, false, {}), "token-1");
    endpoint.now += std::chrono::minutes(54);
    EXPECT_EQ(tokens.Token(kClient, false, {}), "token-1") << "an hour's token lasts 55 minutes";
    endpoint.now += std::chrono::minutes(1);
    EXPECT_EQ(tokens.Token(kClient, false, {}), "token-2");
    ASSERT_EQ(endpoint.requests.size(), 2u);
    EXPECT_EQ(endpoint.requests[0],
              (base::FormFields{{"grant_type", "client_credentials"},
                                {"client_id", "app"},
                                {"client_secret", "s3cr3t"},
                                {"scope", "https://outlook.office365.com/.default"}}));
}

// Passing true forces a new token. A changed secret counts as another client, so the kept token is
// not reused for it.
TEST(OAuthTokensTest, FetchesAFreshOneWhenAskedOrForAnotherClient) {
    FakeEndpoint endpoint;
    OAuthTokens tokens = endpoint.Tokens();
    EXPECT_EQ(tokens.Token(kClient, false, {}), "token-1");
    EXPECT_EQ(tokens.Token(kClient, true, {}), "token-2") << "the server refused the kept one";
    OAuthClient newSecret = kClient;
    newSecret.clientSecret = "neu";
    EXPECT_EQ(tokens.Token(newSecret, false, {}), "token-3");
    // A short-lived token is renewed at three quarters of its life; one without expires_in
    // is used once.
    endpoint.expiresIn = 60;
    // At 60 seconds, three quarters is 45: at 44 seconds the token is kept, and at 45 a new one is
    // fetched.
    EXPECT_EQ(tokens.Token(kClient, true, {}), "token-4");
    endpoint.now += std::chrono::seconds(44);
    EXPECT_EQ(tokens.Token(kClient, false, {}), "token-4");
    endpoint.now += std::chrono::seconds(1);
    EXPECT_EQ(tokens.Token(kClient, false, {}), "token-5");
    // With expires_in 0 every call fetches, giving tokens 6 and 7 in a row.
    endpoint.expiresIn = 0;
    EXPECT_EQ(tokens.Token(kClient, true, {}), "token-6");
    EXPECT_EQ(tokens.Token(kClient, false, {}), "token-7");
}

// expires_in may come as a string or be missing. Failures throw OAuthError naming the endpoint,
// the status, the error code if any, and the description with the secret masked and control
// characters escaped. Some descriptions get an added hint.
TEST(TokenFromReplyTest, ReadsTheTokenOrNamesWhatIsWrong) {
    struct Case {
        int status;
        std::string body;
        std::string token;  // empty: an error holding `error`
        std::string error;
    };
    const std::vector<Case> cases = {
        {200, R"({"access_token":"abc","expires_in":"3599"})", "abc", ""},
        {200, R"({"access_token":"abc"})", "abc", ""},
        {200, "<html>", "", "hat kein JSON geantwortet (HTTP 200, text/html)"},
        {200, "[1,2]", "", "hat kein JSON geantwortet"},
        {200, R"({"access_token":7})", "", "hat kein access_token geschickt"},
        {401,
         R"({"error":"invalid_client","error_description":"AADSTS7000222: The provided client secret keys are expired.\r\nTrace ID: 1"})",
         "",
         "Der Token-Endpunkt https://login.example/tenant/oauth2/v2.0/token hat die Anfrage "
         "abgelehnt (HTTP 401, invalid_client): AADSTS7000222: The provided client secret keys "
         "are expired. Das Client-Geheimnis ist abgelaufen"},
        // The endpoint's words are shown filtered: no secret, no control characters.
        {400, R"({"error":"invalid_request","error_description":"bad s3cr3t\u001b[2J"})", "",
         "(HTTP 400, invalid_request): bad ***\\x1B[2J."},
        // The sentence ends with one full stop, the description's own where it has one.
        {401, R"({"error":"invalid_client"})", "",
         "token hat die Anfrage abgelehnt (HTTP 401, invalid_client)."},
        {400, R"({"error_description":"Scope fehlt."})", "",
         "token hat die Anfrage abgelehnt (HTTP 400): Scope fehlt."},
        {400, R"({"error_description":"AADSTS7000215: Invalid client secret provided"})", "",
         "(HTTP 400): AADSTS7000215: Invalid client secret provided. Als Password gehört der Wert "
         "des Client-Geheimnisses hinein, nicht seine ID."},
        {500, "", "", "(HTTP 500) und keinen Grund genannt."},
        {302, "", "", "leitet weiter (HTTP 302)"},
    };
    for (const Case& c : cases) {
        // Only 200 replies get a text/html content type, which the non-JSON message then names.
        const platform::HttpReply reply{c.status, c.status == 200 ? "text/html" : "", c.body};
        if (!c.token.empty()) {
            EXPECT_EQ(TokenFromReply(reply, kClient).value, c.token) << c.body;
            continue;
        }
        try {
            TokenFromReply(reply, kClient);
            ADD_FAILURE() << "no error for " << c.body;
        } catch (const OAuthError& error) {
            // Matches a part of the message, so each row checks only the words it names.
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
    // The string "3599" still yields a 3599-second lifetime.
    EXPECT_EQ(
        TokenFromReply({200, "", R"({"access_token":"a","expires_in":"3599"})"}, kClient).lifetime,
        std::chrono::seconds(3599));
}

}  // namespace
