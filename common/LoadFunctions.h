// The shared settings library of the service and the settings window, one header for its
// pieces: installation paths, settings file and its table of values, debug log, password
// scrambling, file lister, service status and control.
#pragma once

#include "DebugLog.h"
#include "FileLister.h"
#include "InOutError.h"
#include "InstallPaths.h"
#include "PasswordScrambling.h"
#include "ServiceStatus.h"
#include "Settings.h"
#include "SettingsFile.h"
