// Helpers shared by the POSIX implementations of the platform facilities (not part of the
// platform API).
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/files.h"

namespace platform::posix {

// Unicode simple case folding, independent of the user's locale: the comparison rule for
// registry key paths, value names and profile section and key names.
std::string FoldCase(const std::string& text);

// The folder part of path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

// Opens path (open flags without O_CLOEXEC / O_NONBLOCK, which are added) as a regular file
// and returns the descriptor. Never waits, whatever is at the name; anything but a regular file
// throws NotRegularFileError, and so does a symbolic link at the name unless followLink. Other
// failures throw FileError with attempt and path.
int OpenRegularFile(const std::string& path, int flags, mode_t mode, bool followLink,
                    FileAttempt attempt);

// How ReplaceFile treats the permissions and a symbolic link at the target's name.
struct ReplaceOptions {
    mode_t newFileMode = 0644;     // set explicitly, whatever the umask
    bool keepExistingMode = true;  // an existing regular file keeps its bits, ...
    mode_t neverGranted = 0;       // ... less these
    bool followLink = true;        // false: a link at the name is replaced, never written through
};

// Replaces path with bytes through a temporary file in the same folder: created exclusively for
// its owner alone (no byte of a secret is ever readable by others), written, flushed, given its
// final mode, renamed over the target, and the folder flushed so that the rename survives a power
// loss. Temporary files that a killed writer left for the same target are removed first.
// Throws FileError.
void ReplaceFile(const std::string& path, const std::string& bytes, const ReplaceOptions& options);
// An existing target keeps its mode; a new one gets newFileMode; links are followed.
void ReplaceFile(const std::string& path, const std::string& bytes, mode_t newFileMode);

}  // namespace platform::posix
