// Base64 (RFC 4648, with padding): AUTH LOGIN's arguments and RFC 2047 encoded words.
#pragma once

#include <string>
#include <string_view>

namespace base {

std::string Base64(std::string_view bytes);

}  // namespace base
