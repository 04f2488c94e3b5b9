// Filling a catalog sentence: Say(id, details...) takes the words of id (the Words overload of
// its catalog header) and fills %1, %2, ... with the details, each sentence read whole in one
// place.
#pragma once

#include <string>
#include <string_view>

#include "base/fill.h"

template <class Id, class... Details>
std::string Say(Id id, const Details&... details) {
    return base::Fill(Words(id), {std::string_view(details)...});
}
