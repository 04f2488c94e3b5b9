// The daemon's privileges: giving up root for its own account, and what the sandbox it runs in
// means for its files.
#pragma once

#include <string>

namespace platform {

// When the process runs as root and the account exists: becomes that account for good (its
// group, no supplementary groups, no way back and no new privileges through exec) and keeps one
// capability of root's, reading and listing every file and folder (Linux CAP_DAC_READ_SEARCH),
// because virus scanners keep their quarantine readable by root alone. Returns true when it
// switched, false when there was nothing to do (not root, no such account, or a system without
// accounts, Windows); throws SystemError when the switch failed half-way.
bool DropRootTo(const std::string& account);

// True when others than the file's owner and the members of the process's own group may read
// the file. (A settings file of root:daemon-group 0640: readable by the daemon's group is intended,
// readable by anyone else is a leak.) Windows: IsReadableByOthers.
bool IsReadableOutsideOwnGroup(const std::string& path);

// True for the system error code of a write to a read-only file system, which is what a
// sandboxed service gets for a path outside the folders it may write.
bool IsReadOnlyFileSystemError(int code);

}  // namespace platform
