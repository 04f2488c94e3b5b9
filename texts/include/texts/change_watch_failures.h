// Why the change notifications of the watched folder are off (platform/change_watch.h), for the
// administrator: the limit that was reached and how to raise it.
#pragma once

#include <string>

#include "platform/change_watch.h"

// Empty for a watch that is active.
std::string Say(const platform::WatchRefusal& refusal);
