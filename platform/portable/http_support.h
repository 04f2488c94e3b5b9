// What both HTTP clients share (not part of the platform API).
#pragma once

#include <string>

#include "base/url.h"
#include "platform/http.h"

namespace platform::portable {

// The URL checked before any request goes out: HttpError with HttpStep::Url when it is none.
base::UrlParts HttpUrlParts(const std::string& url);

// The system's text with the URL's path and query cut out: a library may quote the URL it was
// given, and a ping URL's path is its secret.
std::string WithoutUrlPath(std::string systemText, const base::UrlParts& url);

// The system text of HttpStep::ReplyTooLarge: the bound that the reply passed.
std::string ReplyTooLargeText(std::size_t maximumReplyBytes);

}  // namespace platform::portable
