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

// What went wrong, for a person: the step in German, then the system's own text.
std::string HttpFailureText(const platform::HttpError& error);
