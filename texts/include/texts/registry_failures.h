// The programs' words for a failed registry call (platform/registry.h): the key or value and the
// system's reason, one sentence each.
#pragma once

#include <string>

#include "platform/registry.h"

std::string Say(const platform::RegistryError& error);
std::string Say(const platform::RegistryTypeError& error);
