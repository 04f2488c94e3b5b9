// The programs' words for a settings value that cannot be used as it is stored.
#pragma once

#include <string_view>

#include "texts/say.h"

enum class SettingsWords {
    NotInteger,                 // %1 the value
    NotBoolean,                 // %1 the value
    PasswordProtectedElsewhere  // a machine-bound password stored on another computer
};
std::string_view Words(SettingsWords id);
