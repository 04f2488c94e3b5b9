// The HTTP client (platform/http.h) against local test servers (tests/support/http), natively
// through libcurl and, cross-built, under Wine through WinHTTP. http_tests.sh starts the servers
// and passes their ports in the environment, with the test CA trusted the way the system trusts
// a company CA.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/http.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads a value the runner script sets. When the value is missing or empty, this records a
// non-fatal failure and returns an empty string. The test then goes on and fails on its own
// checks.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        ADD_FAILURE() << name << " is not set; run through http_tests.sh";
        return std::string();
    }
    return value;
}

std::string Url(const char* server, const std::string& path = "/",
                const std::string& scheme = "https") {
    const std::string port = Environment((std::string("QUARVIS_HTTP_PORT_") + server).c_str());
    return scheme + "://localhost:" + port + path;
}

// The request log of the token server (one line per request).
std::string RequestLog() {
    // The log is read anew on each call, so it holds every request made so far in the run. The
    // checks therefore search it with find instead of comparing it whole.
    return platform::ReadFileBytes(Environment("QUARVIS_HTTP_REQUEST_LOG"));
}

// A five-second bound, so a server that breaks fails the test instead of hanging it.
platform::HttpOptions Quick() {
    platform::HttpOptions options;
    options.timeoutMilliseconds = 5000;
    return options;
}

TEST(HttpClient, FormPostReachesTheServerEncodedAndItsReplyComesBack) {
    // The secret holds every character that form encoding must escape.
    const base::FormFields fields = {{"grant_type", "client_credentials"},
                                     {"client_id", "quarvis-app"},
                                     {"client_secret", "g&h=i+j %k/ü"},
                                     {"scope", "https://outlook.office365.com/.default"}};
    const platform::HttpReply reply =
        platform::HttpPostForm(Url("TOKEN", "/tenant/oauth2/v2.0/token"), fields, Quick());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/json");
    EXPECT_NE(reply.body.find("\"access_token\": \"eyJ0eXAi."), std::string::npos) << reply.body;
    // The expected line shows client_secret masked as ***. The other fields must therefore arrive
    // decoded in the order and form they were given.
    EXPECT_NE(RequestLog().find("POST /tenant/oauth2/v2.0/token "
                                "application/x-www-form-urlencoded grant_type=client_credentials "
                                "client_id=quarvis-app client_secret=*** "
                                "scope=https://outlook.office365.com/.default"),
              std::string::npos)
        << RequestLog();
}

TEST(HttpClient, RefusalIsAReplyWithItsStatusAndBody) {
    const platform::HttpReply reply = platform::HttpPostForm(
        Url("TOKEN", "/token"), {{"grant_type", "client_credentials"}, {"client_id", "nobody"}},
        Quick());
    // An error status comes back as a reply and not as an HttpError, so the caller reads the
    // status and body itself.
    EXPECT_EQ(reply.status, 400);
    EXPECT_NE(reply.body.find("AADSTS700016"), std::string::npos) << reply.body;
}

TEST(HttpClient, GetOverPlainHttpKeepsPathAndQuery) {
    const platform::HttpReply reply =
        platform::HttpGet(Url("PLAIN", "/ping/abc-123?status=ok", "http"), Quick());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "OK\n");
    // The server must log the path and the query exactly as given.
    EXPECT_NE(RequestLog().find("GET /ping/abc-123?status=ok"), std::string::npos) << RequestLog();
}

// steps lists every step that counts as right, because one failure can be reported as different
// steps, as in the certificate cases.
struct FailureCase {
    const char* name;
    std::string url;
    int timeoutMilliseconds;
    std::vector<platform::HttpStep> steps;  // any of them
};

class HttpClientFailures : public testing::TestWithParam<FailureCase> {};

// Every failure names the step, the scheme and the host, and never the URL's path or query.
TEST_P(HttpClientFailures, NameStepAndHostButNeverThePath) {
    const FailureCase& c = GetParam();
    platform::HttpOptions options;
    options.timeoutMilliseconds = c.timeoutMilliseconds;
    // A small bound, so the reply of the LARGE server goes over it.
    options.maximumReplyBytes = 4096;
    try {
        platform::HttpGet(c.url, options);
        // Reached only when the request did not throw, and every case is expected to throw.
        FAIL() << "no error";
    } catch (const platform::HttpError& error) {
        EXPECT_NE(std::find(c.steps.begin(), c.steps.end(), error.Step()), c.steps.end())
            << error.what();
        const std::string what = error.what();
        // Neither the path nor the query of kSecretPath may show up in the message.
        EXPECT_EQ(what.find("geheimer-pfad"), std::string::npos) << what;
        EXPECT_EQ(what.find("token=sehr"), std::string::npos) << what;
        EXPECT_EQ(error.SystemText().find("geheimer-pfad"), std::string::npos);
        // Host and scheme are checked only when the failure is past the Url step.
        if (error.Step() != platform::HttpStep::Url) {
            EXPECT_EQ(error.Host(), "localhost");
            EXPECT_FALSE(error.Scheme().empty());
        }
    }
}

// It is defined above the instantiation so that it is initialized first: the case URLs are built
// during static initialization, in the order of definition.
const std::string kSecretPath = "/geheimer-pfad?token=sehr";

// The lambda names each instance after its case, for example .../ClosedPort.
INSTANTIATE_TEST_SUITE_P(
    Steps, HttpClientFailures,
    testing::Values(
        FailureCase{"ClosedPort", Url("CLOSED", kSecretPath), 5000, {platform::HttpStep::Connect}},
        // Wine's WinHTTP says "secure channel error" for every failed check; Windows and libcurl
        // name the certificate.
        FailureCase{"CertificateForAnotherName",
                    Url("WRONGHOST", kSecretPath),
                    5000,
                    {platform::HttpStep::Certificate, platform::HttpStep::Tls}},
        FailureCase{"SelfSignedCertificate",
                    Url("SELFSIGNED", kSecretPath),
                    5000,
                    {platform::HttpStep::Certificate, platform::HttpStep::Tls}},
        FailureCase{"ReplyOverTheBound",
                    Url("LARGE", kSecretPath),
                    5000,
                    {platform::HttpStep::ReplyTooLarge}},
        FailureCase{"ServerThatNeverAnswers",
                    Url("HANG", kSecretPath),
                    1500,
                    {platform::HttpStep::Timeout}},
        FailureCase{"NotHttp", "ftp://127.0.0.1/geheimer-pfad", 5000, {platform::HttpStep::Url}},
        FailureCase{"UserInformation",
                    "https://user:pw@127.0.0.1/geheimer-pfad",
                    5000,
                    {platform::HttpStep::Url}}),
    [](const testing::TestParamInfo<FailureCase>& instance) { return instance.param.name; });

TEST(HttpClient, AbortEndsTheWaitSoon) {
    platform::HttpOptions options;
    // The timeout is far longer than the three-second limit below, so only the abort can end the
    // wait in time.
    options.timeoutMilliseconds = 60000;
    const auto start = Clock::now();
    std::atomic<int> asked{0};
    // The first poll always answers no, so the client has to ask again while it waits. Later polls
    // answer yes once 500 ms have passed; for example, asked becomes 1 (no), then 2 after 600 ms
    // (yes).
    options.abortRequested = [&] {
        return ++asked > 1 && Clock::now() - start > std::chrono::milliseconds(500);
    };
    EXPECT_THROW(platform::HttpGet(Url("HANG"), options), platform::NetworkAborted);
    // Three seconds leaves room above the 500 ms for how often the client polls.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
