// UTF-8 <-> UTF-16 at the Win32 calls of the splash window.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32_text.h"

namespace splash {

using platform::win32::Narrow;
using platform::win32::Wide;

}  // namespace splash
