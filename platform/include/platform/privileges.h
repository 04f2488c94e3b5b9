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

}  // namespace platform
