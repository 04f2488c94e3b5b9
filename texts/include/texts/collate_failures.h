// The programs' words for a failed sort order (platform/collate.h).
#pragma once

#include <string>

#include "platform/collate.h"

std::string Say(const platform::CollateError& error);
