// HTTP(S) requests through WinHTTP, so that the machine's proxy configuration applies: a
// service under LocalSystem has no user proxy, only WinHTTP's machine setting ("netsh winhttp
// set proxy") and, from Windows 8.1 on, automatic discovery (WPAD).
//
// WinHTTP's synchronous calls cannot be interrupted from the calling thread, so they run on a
// worker thread while the caller waits in short steps, asking the abort probe and watching the
// deadline.
#include "platform/http.h"

#include <windows.h>
// after windows.h, which it needs
#include <winhttp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

#include "../portable/http_support.h"
#include "platform/report_texts.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct StepOfCode {
    DWORD code;
    HttpStep step;
};
// Codes that say which step failed whatever call reported them; any other code is charged to
// the step that was running.
constexpr std::array<StepOfCode, 17> kStepOfCode = {{
    {ERROR_WINHTTP_INVALID_URL, HttpStep::Url},
    {ERROR_WINHTTP_UNRECOGNIZED_SCHEME, HttpStep::Url},
    {ERROR_WINHTTP_AUTODETECTION_FAILED, HttpStep::Proxy},
    {ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT, HttpStep::Proxy},
    {ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT, HttpStep::Proxy},
    {ERROR_WINHTTP_SECURE_FAILURE_PROXY, HttpStep::Proxy},
    {ERROR_WINHTTP_NAME_NOT_RESOLVED, HttpStep::Resolve},
    {ERROR_WINHTTP_CANNOT_CONNECT, HttpStep::Connect},
    {ERROR_WINHTTP_TIMEOUT, HttpStep::Timeout},
    {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, HttpStep::Tls},
    {ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, HttpStep::Tls},
    {ERROR_WINHTTP_SECURE_FAILURE, HttpStep::Certificate},
    {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, HttpStep::Certificate},
    {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID, HttpStep::Certificate},
    {ERROR_WINHTTP_SECURE_INVALID_CA, HttpStep::Certificate},
    {ERROR_WINHTTP_SECURE_INVALID_CERT, HttpStep::Certificate},
    {ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE, HttpStep::Certificate},
}};

HttpStep StepOf(DWORD code, HttpStep running) {
    const auto found = std::find_if(kStepOfCode.begin(), kStepOfCode.end(),
                                    [code](const StepOfCode& entry) { return entry.code == code; });
    return found == kStepOfCode.end() ? running : found->step;
}

// WinHTTP's codes have their texts in winhttp.dll, the others in the system.
std::string ErrorText(DWORD code) {
    const bool ownCode = code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST;
    wchar_t* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                        (ownCode ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
    const DWORD length = FormatMessageW(flags, ownCode ? GetModuleHandleW(L"winhttp.dll") : nullptr,
                                        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    return text.empty() ? "WinHTTP error " + std::to_string(code) : win32::Narrow(text);
}

struct InternetHandleCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HINTERNET>, InternetHandleCloser>;

// The failure of one WinHTTP call on the worker, carried to the waiting thread.
struct CallFailure {
    HttpStep step;
    DWORD code;
};

void Call(BOOL succeeded, HttpStep step) {
    if (!succeeded) {
        throw CallFailure{step, GetLastError()};
    }
}

// What the worker thread needs; shared, so that a waiting thread that gives up (a stop, the
// deadline) can leave the worker behind: WinHTTP's timeouts end it later, and it closes the
// handles then.
struct Exchange {
    Handle session;
    Handle connection;
    Handle request;
    std::string body;
    std::wstring headers;
    std::size_t maximumReplyBytes = 0;
    std::promise<HttpReply> result;

    HttpReply Run() {
        const auto size = static_cast<DWORD>(body.size());
        Call(WinHttpSendRequest(
                 request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                 static_cast<DWORD>(-1), body.empty() ? nullptr : body.data(), size, size, 0),
             HttpStep::Send);
        Call(WinHttpReceiveResponse(request.get(), nullptr), HttpStep::Receive);

        HttpReply reply;
        DWORD status = 0;
        DWORD statusSize = sizeof status;
        Call(WinHttpQueryHeaders(
                 request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX),
             HttpStep::Receive);
        reply.status = static_cast<int>(status);
        std::array<wchar_t, 256> contentType{};
        DWORD contentTypeSize = sizeof contentType - sizeof(wchar_t);
        if (WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_CONTENT_TYPE,
                                WINHTTP_HEADER_NAME_BY_INDEX, contentType.data(), &contentTypeSize,
                                WINHTTP_NO_HEADER_INDEX)) {
            reply.contentType =
                win32::Narrow(contentType.data(), contentTypeSize / sizeof(wchar_t));
        }
        std::array<char, 8192> buffer{};
        for (;;) {
            DWORD read = 0;
            Call(WinHttpReadData(request.get(), buffer.data(), buffer.size(), &read),
                 HttpStep::Receive);
            if (read == 0) {
                return reply;
            }
            if (read > maximumReplyBytes - reply.body.size()) {
                throw CallFailure{HttpStep::ReplyTooLarge, 0};
            }
            reply.body.append(buffer.data(), read);
        }
    }
};

class Request {
  public:
    Request(const std::string& url, const HttpOptions& options)
        : url_(portable::HttpUrlParts(url)),
          options_(options),
          exchange_(std::make_shared<Exchange>()) {
        Exchange& exchange = *exchange_;
        // The machine's setting and WPAD where the system has automatic proxy (8.1 and later);
        // older systems and Wine refuse that access type and get the machine's setting alone.
        exchange.session.reset(WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!exchange.session) {
            exchange.session.reset(WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        }
        Check(static_cast<bool>(exchange.session), HttpStep::Setup);
        const int timeout = std::max(1, options.timeoutMilliseconds);
        Check(WinHttpSetTimeouts(exchange.session.get(), timeout, timeout, timeout, timeout),
              HttpStep::Setup);
        exchange.connection.reset(WinHttpConnect(exchange.session.get(),
                                                 win32::Wide(url_.host).c_str(),
                                                 static_cast<INTERNET_PORT>(url_.port), 0));
        Check(static_cast<bool>(exchange.connection), HttpStep::Connect);
        exchange.maximumReplyBytes = options.maximumReplyBytes;
    }

    HttpReply Perform(const wchar_t* verb, std::string body, std::wstring headers) {
        Exchange& exchange = *exchange_;
        const DWORD secure = url_.scheme == "https" ? WINHTTP_FLAG_SECURE : 0;
        exchange.request.reset(WinHttpOpenRequest(exchange.connection.get(), verb,
                                                  win32::Wide(url_.pathAndQuery).c_str(), nullptr,
                                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                  secure | WINHTTP_FLAG_ESCAPE_DISABLE));
        Check(static_cast<bool>(exchange.request), HttpStep::Setup);
        // A redirect could lead the secret in the body to another host.
        DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
        Check(WinHttpSetOption(exchange.request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects,
                               sizeof noRedirects),
              HttpStep::Setup);
        exchange.body = std::move(body);
        exchange.headers = std::move(headers);

        std::future<HttpReply> result = exchange.result.get_future();
        std::thread([exchange = exchange_] {
            try {
                exchange->result.set_value(exchange->Run());
            } catch (...) {
                exchange->result.set_exception(std::current_exception());
            }
        }).detach();

        const auto deadline =
            Clock::now() + std::chrono::milliseconds(options_.timeoutMilliseconds);
        for (;;) {
            if (result.wait_for(std::chrono::milliseconds(kAbortProbeMilliseconds)) ==
                std::future_status::ready) {
                try {
                    return result.get();
                } catch (const CallFailure& failure) {
                    Fail(failure.step, failure.code);
                }
            }
            // Wine's WinHTTP does not end a pending call when its handle is closed, so the
            // worker is left to its timeouts instead of being cancelled.
            if (options_.abortRequested && options_.abortRequested()) {
                throw NetworkAborted(Say(NetText::WaitAborted));
            }
            if (Clock::now() >= deadline) {
                Fail(HttpStep::Timeout, ERROR_WINHTTP_TIMEOUT);
            }
        }
    }

  private:
    void Check(bool succeeded, HttpStep step) const {
        if (!succeeded) {
            Fail(step, GetLastError());
        }
    }

    [[noreturn]] void Fail(HttpStep step, DWORD code) const {
        const std::string text = step == HttpStep::ReplyTooLarge
                                     ? portable::ReplyTooLargeText(options_.maximumReplyBytes)
                                     : ErrorText(code);
        throw HttpError(StepOf(code, step), url_.scheme, url_.host, static_cast<long>(code),
                        portable::WithoutUrlPath(text, url_));
    }

    base::UrlParts url_;
    const HttpOptions& options_;
    std::shared_ptr<Exchange> exchange_;
};

}  // namespace

HttpReply HttpGet(const std::string& url, const HttpOptions& options) {
    Request request(url, options);
    return request.Perform(L"GET", std::string(), std::wstring());
}

HttpReply HttpPostForm(const std::string& url, const base::FormFields& fields,
                       const HttpOptions& options) {
    Request request(url, options);
    return request.Perform(L"POST", base::FormEncode(fields),
                           L"Content-Type: application/x-www-form-urlencoded\r\n");
}

}  // namespace platform
