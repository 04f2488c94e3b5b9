// The programs' words for a text the system could not convert (platform/text.h).
#pragma once

#include <string>

#include "platform/text.h"

std::string Say(const platform::ConversionFailure& error);
