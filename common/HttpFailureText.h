// The sentence for a failed HTTP request (platform::HttpError), for any peer: the token endpoint
// of the mail login, a monitoring ping. Its words are in texts/http_words.h.
#pragma once

#include <string>

#include "platform/http.h"

// peer names the other side as the start of a sentence, e.g. "Der Token-Endpunkt https://...".
// The URL's path and query never appear: the caller chooses what peer shows.
std::string HttpFailureText(const platform::HttpError& error, const std::string& peer,
                            const platform::HttpOptions& options);
