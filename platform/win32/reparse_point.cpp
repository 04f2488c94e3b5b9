#include "reparse_point.h"

namespace platform::win32 {

bool IsDirectoryLink(DWORD attributes, DWORD reparseTag) {
    // Only symbolic links and junctions redirect; other reparse points on folders (cloud
    // placeholders, deduplicated folders) are ordinary folders to walk.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

}  // namespace platform::win32
