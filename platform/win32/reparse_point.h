// Which folder entries are links, decided from what a directory search reports (not part of the
// platform API). A pure function, so that every attribute and tag combination can be tested
// without making real links, which Wine cannot.
#pragma once

#include <windows.h>

namespace platform::win32 {

// Whether an entry with these attributes and this reparse tag (the search's dwReserved0, only
// meaningful with FILE_ATTRIBUTE_REPARSE_POINT) is a link to a folder, which the walk neither
// follows nor lists.
bool IsDirectoryLink(DWORD attributes, DWORD reparseTag);

}  // namespace platform::win32
