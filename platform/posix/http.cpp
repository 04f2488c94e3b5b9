// HTTP(S) requests through libcurl. The multi interface drives the transfer so that the abort
// probe is asked between two short polls, whatever phase the request is in.
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "../portable/http_support.h"
#include "platform/report_texts.h"

namespace platform {
namespace {

// Pairs a libcurl result code with the step of the exchange it is blamed on; StepOf searches
// kStepOfCode for it.
struct StepOfCode {
    CURLcode code;
    HttpStep step;
};
// What the exchange was doing when libcurl gave up; anything not listed counts as receiving.
constexpr std::array<StepOfCode, 17> kStepOfCode = {{
    {CURLE_UNSUPPORTED_PROTOCOL, HttpStep::Url},
    {CURLE_URL_MALFORMAT, HttpStep::Url},
    {CURLE_OUT_OF_MEMORY, HttpStep::Setup},
    {CURLE_FAILED_INIT, HttpStep::Setup},
    {CURLE_COULDNT_RESOLVE_PROXY, HttpStep::Proxy},
    {CURLE_PROXY, HttpStep::Proxy},
    {CURLE_COULDNT_RESOLVE_HOST, HttpStep::Resolve},
    {CURLE_COULDNT_CONNECT, HttpStep::Connect},
    {CURLE_OPERATION_TIMEDOUT, HttpStep::Timeout},
    {CURLE_SSL_CONNECT_ERROR, HttpStep::Tls},
    {CURLE_SSL_CIPHER, HttpStep::Tls},
    {CURLE_PEER_FAILED_VERIFICATION, HttpStep::Certificate},
    {CURLE_SSL_CACERT_BADFILE, HttpStep::Certificate},
    {CURLE_SSL_CERTPROBLEM, HttpStep::Certificate},
    {CURLE_SSL_ISSUER_ERROR, HttpStep::Certificate},
    {CURLE_SEND_ERROR, HttpStep::Send},
    {CURLE_WRITE_ERROR, HttpStep::ReplyTooLarge},  // only our size bound refuses a write
}};

// A linear search of the table: CURLE_COULDNT_CONNECT gives Connect, while a code that is not
// listed, such as CURLE_RECV_ERROR, falls back to Receive.
HttpStep StepOf(CURLcode code) {
    const auto found = std::find_if(kStepOfCode.begin(), kStepOfCode.end(),
                                    [code](const StepOfCode& entry) { return entry.code == code; });
    return found == kStepOfCode.end() ? HttpStep::Receive : found->step;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

// Removed from the multi handle before either is cleaned up, whatever ends the transfer.
class Attached {
  public:
    // Adds the easy handle to the multi handle here and removes it in the destructor, so an abort
    // or a multi failure thrown from Perform's loop still detaches it before the Request's handles
    // are cleaned up.
    Attached(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
        curl_multi_add_handle(multi_, easy_);
    }
    ~Attached() { curl_multi_remove_handle(multi_, easy_); }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

  private:
    CURLM* multi_;
    CURL* easy_;
};

// limit is the largest body accepted, copied from maximumReplyBytes; body grows with each call of
// Collect.
struct Received {
    std::string body;
    std::size_t limit = 0;
};

// The write callback gets size * count bytes per call and takes them only while the body stays
// within limit. With limit 1000, a body of 900 and a chunk of 200, there is room for 100, so it
// returns 0. The min keeps the subtraction from wrapping below zero.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto& received = *static_cast<Received*>(user);
    const std::size_t bytes = size * count;
    if (bytes > received.limit - std::min(received.limit, received.body.size())) {
        return 0;  // libcurl ends the transfer with CURLE_WRITE_ERROR
    }
    received.body.append(data, bytes);
    return bytes;
}

class Request {
  public:
    // The once_flag makes curl_global_init run once per process, even when requests start on
    // several threads. Fail throws if either handle is missing, so no Set below ever gets a null
    // handle. options_ is a reference, so the options must outlive the Request, as they do in
    // HttpGet and HttpPostForm.
    Request(const std::string& url, const HttpOptions& options)
        : url_(portable::HttpUrlParts(url)), options_(options) {
        static std::once_flag initialized;
        std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        easy_.reset(curl_easy_init());
        multi_.reset(curl_multi_init());
        if (!easy_ || !multi_) {
            Fail(HttpStep::Setup, CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
        }
        // Cleared before the buffer is handed over, so an empty text after a failure means libcurl
        // wrote no detail and the generic text is used.
        errorText_[0] = '\0';
        received_.limit = options.maximumReplyBytes;
        Set(CURLOPT_ERRORBUFFER, errorText_.data());
        Set(CURLOPT_URL, url.c_str());
        Set(CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are not followed: a 3xx comes back as an ordinary reply status. NOSIGNAL stops
        // libcurl from using signals for its timeouts.
        Set(CURLOPT_FOLLOWLOCATION, 0L);
        Set(CURLOPT_NOSIGNAL, 1L);
        Set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeoutMilliseconds));
        Set(CURLOPT_SSL_VERIFYPEER, 1L);
        Set(CURLOPT_SSL_VERIFYHOST, 2L);
        // The same roots as the SMTP connection's OpenSSL, which reads these itself.
        if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) {
            Set(CURLOPT_CAINFO, file);
        }
        if (const char* folder = std::getenv("SSL_CERT_DIR"); folder && *folder) {
            Set(CURLOPT_CAPATH, folder);
        }
        Set(CURLOPT_WRITEFUNCTION, &Collect);
        Set(CURLOPT_WRITEDATA, &received_);
    }

    // The size is set before COPYPOSTFIELDS, which copies that many bytes, so the local body may
    // go once the method returns.
    void PostForm(const base::FormFields& fields) {
        const std::string body = base::FormEncode(fields);
        Set(CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        Set(CURLOPT_COPYPOSTFIELDS, body.c_str());
    }

    // Each turn runs libcurl, stops once nothing is running, asks the abort probe and then waits
    // at most kAbortProbeMilliseconds. An abort is therefore noticed within about one poll,
    // whatever phase the transfer is in.
    HttpReply Perform() {
        CURLcode result = CURLE_OK;
        {
            Attached attached(multi_.get(), easy_.get());
            int running = 1;
            for (;;) {
                const CURLMcode multiResult = curl_multi_perform(multi_.get(), &running);
                if (multiResult != CURLM_OK) {
                    Fail(HttpStep::Setup, multiResult, curl_multi_strerror(multiResult));
                }
                if (running == 0) {
                    break;
                }
                if (options_.abortRequested && options_.abortRequested()) {
                    throw NetworkAborted(Say(NetText::WaitAborted));
                }
                curl_multi_poll(multi_.get(), nullptr, 0, kAbortProbeMilliseconds, nullptr);
            }
            int left = 0;
            // Drains every message; the result of the last finished transfer is the one kept.
            while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                }
            }
        }
        // A refused write gets its own text naming the limit. Otherwise libcurl's detailed buffer
        // is used, or the generic text when the buffer is empty. Fail strips the URL path from the
        // text either way.
        if (result != CURLE_OK) {
            const HttpStep step = StepOf(result);
            Fail(step, result,
                 step == HttpStep::ReplyTooLarge ? portable::ReplyTooLargeText(received_.limit)
                 : errorText_[0] != '\0'         ? std::string(errorText_.data())
                                                 : std::string(curl_easy_strerror(result)));
        }
        HttpReply reply;
        long status = 0;
        // The status stays 0 when no response code was received.
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        reply.status = static_cast<int>(status);
        char* contentType = nullptr;
        if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK &&
            contentType != nullptr) {
            reply.contentType = contentType;
        }
        // The body is moved out, so the Request serves a single Perform.
        reply.body = std::move(received_.body);
        return reply;
    }

  private:
    // Any option that libcurl rejects becomes an HttpError at the Setup step.
    template <typename Value>
    void Set(CURLoption option, Value value) {
        const CURLcode result = curl_easy_setopt(easy_.get(), option, value);
        if (result != CURLE_OK) {
            Fail(HttpStep::Setup, result, curl_easy_strerror(result));
        }
    }

    [[noreturn]] void Fail(HttpStep step, long code, const std::string& text) const {
        throw HttpError(step, url_.scheme, url_.host, code, portable::WithoutUrlPath(text, url_));
    }

    // The parsed scheme and host go only into error reports.
    base::UrlParts url_;
    const HttpOptions& options_;
    Easy easy_;
    Multi multi_;
    std::array<char, CURL_ERROR_SIZE> errorText_{};
    Received received_;
};

}  // namespace

HttpReply HttpGet(const std::string& url, const HttpOptions& options) {
    Request request(url, options);
    return request.Perform();
}

HttpReply HttpPostForm(const std::string& url, const base::FormFields& fields,
                       const HttpOptions& options) {
    Request request(url, options);
    request.PostForm(fields);
    return request.Perform();
}

}  // namespace platform
