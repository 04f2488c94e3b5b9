// The platform layer names each report it makes by an id; the words are the program's, from its
// catalog (texts/), with %1, %2, ... for the details the layer fills in. So this layer holds no
// wording of its own, and one file per facility holds all of it.
#pragma once

#include <string>
#include <string_view>

#include "base/fill.h"

namespace platform {

// Secrets at rest (secret.h).
enum class SecretText {
    NotAvailable,  // no protection by the operating system
};
std::string_view Words(SecretText id);

// The report's text with its details filled in.
template <class Id, class... Details>
std::string Say(Id id, const Details&... details) {
    return base::Fill(Words(id), {std::string_view(details)...});
}

}  // namespace platform
