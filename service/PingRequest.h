// The ping's request through the program's one HTTP client, and its failures in German.
#pragma once

#include <functional>
#include <string>

#include "platform/http.h"

// GET of url within timeoutMilliseconds; returns the HTTP status. Throws std::runtime_error with
// a German sentence that names the target by scheme and host only; platform::NetworkAborted when
// abortRequested ended it.
int HttpPing(const std::string& url, int timeoutMilliseconds,
             const std::function<bool()>& abortRequested);

// Why a ping failed, for the ping's log line: the step in the programs' words, then the system's
// own text (the mail login's requests are worded whole by common/HttpFailureText).
std::string PingFailureText(const platform::HttpError& error);
