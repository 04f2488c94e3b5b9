// The service host's reports (platform/service_host.h) in the programs' words: the outcome of
// "/install" and "/uninstall" on standard error and in Win32's message boxes, and the event of a
// service whose work ended with an error. Failures in them are worded by SayFailure.
#pragma once

#include "platform/service_host.h"

platform::ServiceHostWords HostWords();
