// The daemon's privileges: giving up root for its own account, and what the sandbox it runs in
// means for its files.
#pragma once

#include <string>

#include "platform/files.h"

namespace platform {

// The steps of DropRootTo, each a system call.
enum class PrivilegeAttempt {
    KeepCapabilities,     // prctl(PR_SET_KEEPCAPS)
    SetGroups,            // setgroups
    SetGroupIds,          // setresgid
    SetUserIds,           // setresuid
    LimitCapabilities,    // capset
    EndKeepCapabilities,  // prctl: keep-caps off, no new privileges
};

// A step of DropRootTo that the system refused. The facts: the account (subject), the system
// call (the detail, as the system's manual names it), errno and its system text.
class PrivilegeError : public SystemError {
  public:
    PrivilegeError(PrivilegeAttempt attempt, const std::string& account, int code);
    PrivilegeAttempt Attempt() const { return attempt_; }

  private:
    PrivilegeAttempt attempt_;
};

// When the process runs as root and the account exists: becomes that account for good (its
// group, no supplementary groups, no way back and no new privileges through exec) and keeps one
// capability of root's, reading and listing every file and folder (Linux CAP_DAC_READ_SEARCH),
// because virus scanners keep their quarantine readable by root alone. Returns true when it
// switched, false when there was nothing to do (not root, no such account, or a system without
// accounts, Windows); throws PrivilegeError when the switch failed half-way.
bool DropRootTo(const std::string& account);

}  // namespace platform
