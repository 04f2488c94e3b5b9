// Names of the temporary files through which a file is replaced (not part of the platform API).
// "<name>.~<pid>-<n>.tmp": named after the target and the writing process, so that a file left
// by a killed run can be told from one that another process is writing right now.
#pragma once

#include <string>
#include <string_view>

namespace platform::portable {

// A name not used before by this process for a temporary file of path.
std::string TemporaryNameFor(const std::string& path, unsigned long processId);

// The writing process of a temporary file of target (both names without their folder), or 0
// when name is none.
unsigned long WriterOfTemporary(std::string_view name, std::string_view target);

}  // namespace platform::portable
