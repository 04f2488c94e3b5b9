// Path handling shared by the installation paths, the settings file, the debug log and the file
// lister.
#pragma once

#include <string>

bool IsPathSeparator(char c);
std::string WithTrailingSeparator(std::string folder);

// Creates the folder part of fileName with its parents. A folder that cannot be created is
// left to the file access that follows; only a name without any folder (the paths before the
// installation key was found) is an InOutError here, as is a folder on a read-only file system.
void CreateFolderPart(const std::string& fileName);

// Reading a file that is there but cannot be read (no right, a named pipe) gives what a missing
// one gives, to the settings window too; the read's own error (platform::SystemError) says what
// is wrong.
void ThrowIfPresentButUnreadable(const std::string& fileName);
