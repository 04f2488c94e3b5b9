// The sentences of a JPEG picture that cannot be decoded (platform/jpeg.h).
#pragma once

#include <string>

#include "platform/jpeg.h"

std::string Say(const platform::JpegError& error);
