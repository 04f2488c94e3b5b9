// The debug log that the service and the settings window both append to.
#pragma once

#include <array>
#include <string>

#include "platform/datetime.h"

// The process's debug mode. False at program start.
extern bool DebugEnabled;

extern const std::array<const char*, 3> LogTags;  // "[Fail]", "[O.K.]", "[LOG-MESSAGE]"
enum LogTag { TagFail = 0, TagOk = 1, TagMessage = 2 };

void WriteLog(const std::string& fileName, const std::string& message, int tag,
              const platform::LocalDateTime& time);
// Convenience for the callers: LogFileName, current time.
void WriteLog(const std::string& message, int tag = TagMessage);
