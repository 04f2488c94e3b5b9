// The programs' words for a secret the system could not protect (platform/secret.h).
#pragma once

#include <string>

#include "platform/secret.h"

std::string Say(const platform::SecretError& error);
