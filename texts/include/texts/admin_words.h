// The sentences of the service program's administrator commands ("--help", "--once",
// "--set-password", ...) on standard output and standard error.
#pragma once

#include <string_view>

#include "texts/say.h"

enum class AdminWords {
    // The help of "/?" with Windows' switches, and of "--help" with the daemon's.
    WindowsHelp,
    PosixHelp,
    // A second service or "--once" on the same installation: %1 the lock file.
    InstallationInUse,
    // "--set-password" without a password on standard input.
    NoPasswordGiven,
    // "--set-password" done: %1 the settings file.
    PasswordStored,
    // A switch the program does not know: %1 the switch.
    UnknownSwitch,
};
std::string_view Words(AdminWords id);
