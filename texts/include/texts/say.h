// Filling a catalog sentence: Say(id, details...) takes the words of id (the Words overload of
// its catalog header) and fills %1, %2, ... with the details, each sentence read whole in one
// place.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "base/fill.h"

// Only for a sentence id: a failure passed to Say finds its catalog's overload instead, even
// when its type is derived from the one that overload takes.
template <class Id, class... Details>
requires std::is_enum_v<Id> std::string Say(Id id, const Details&... details) {
    return base::Fill(Words(id), {std::string_view(details)...});
}
