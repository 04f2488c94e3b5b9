// HTTP(S) requests through the system's HTTP client: WinHTTP on Windows (the machine's proxy
// setting, "netsh winhttp set proxy", and automatic proxy discovery where the system has it),
// libcurl elsewhere (https_proxy / no_proxy from the environment). For https the certificate
// chain is checked against the system's trusted roots (POSIX: SSL_CERT_FILE / SSL_CERT_DIR
// honoured, as for net.h) and its name against the URL's host. Redirects are not followed.
//
// Reports are facts: the step that failed, the URL's scheme and host (never its path or query,
// which may hold a secret such as a ping token), the system's code and text. The sentence for a
// person is the caller's.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "base/url.h"
#include "platform/net.h"

namespace platform {

struct HttpOptions {
    // The whole exchange, from resolving the host to the last byte of the reply.
    int timeoutMilliseconds = 30 * 1000;
    // A reply body longer than this ends the request with HttpStep::ReplyTooLarge.
    std::size_t maximumReplyBytes = 64 * 1024;
    // Asked at least every kAbortProbeMilliseconds while the request waits; true ends it with
    // NetworkAborted (the service's stop). May be empty.
    AbortProbe abortRequested;
};

struct HttpReply {
    int status = 0;           // the HTTP status code; any code is a reply, the caller judges it
    std::string contentType;  // the Content-Type header as sent; empty when none
    std::string body;
};

// What was being done when a request failed.
enum class HttpStep {
    Url,          // the URL is not an http(s) URL with a host (SystemText then says what)
    Setup,        // the HTTP library could not be set up
    Proxy,        // the proxy could not be found or reached
    Resolve,      // the host name (or the proxy's) could not be resolved
    Connect,      // no connection to the host or the proxy
    Tls,          // the TLS handshake failed for another reason than the certificate
    Certificate,  // the server's certificate did not verify (chain, name or dates)
    Send,         // the request could not be sent
    Receive,      // the reply could not be read, or was no valid HTTP
    Timeout,      // HttpOptions::timeoutMilliseconds passed
    ReplyTooLarge,
};

// A request that got no complete reply. what() is a one-line summary of the facts (not meant
// for a person: the caller words them).
class HttpError : public NetworkError {
  public:
    HttpError(HttpStep step, std::string scheme, std::string host, long systemCode,
              std::string systemText);
    HttpStep Step() const { return step_; }
    const std::string& Scheme() const { return scheme_; }
    const std::string& Host() const { return host_; }
    long SystemCode() const { return systemCode_; }  // CURLcode, or the Win32 / WinHTTP error
    const std::string& SystemText() const { return systemText_; }

  private:
    HttpStep step_;
    std::string scheme_;
    std::string host_;
    long systemCode_;
    std::string systemText_;
};

// Throw HttpError (or NetworkAborted when the probe asked for it); an HTTP status of 4xx or 5xx
// is a reply, not an error.
HttpReply HttpGet(const std::string& url, const HttpOptions& options = {});
// POST of the fields as application/x-www-form-urlencoded.
HttpReply HttpPostForm(const std::string& url, const base::FormFields& fields,
                       const HttpOptions& options = {});

}  // namespace platform
