// Dropping root on Linux without libcap: the capability sets are set through the capset system
// call, whose kernel header is all that is needed for one capability.
#include "platform/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {
namespace {

// Permitted and effective: read-search only; inheritable: nothing.
void KeepOnlyReadSearch(const std::string& account) {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    constexpr unsigned Bit = CAP_DAC_READ_SEARCH;
    data[Bit / 32].permitted = 1u << (Bit % 32);
    data[Bit / 32].effective = 1u << (Bit % 32);
    if (syscall(SYS_capset, &header, data) != 0) {
        throw PrivilegeError(PrivilegeAttempt::LimitCapabilities, account, errno);
    }
}

}  // namespace

bool DropRootTo(const std::string& account) {
    if (account.empty() || geteuid() != 0) {
        return false;
    }
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwnam_r(account.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return false;
    }
    const uid_t uid = found->pw_uid;
    const gid_t gid = found->pw_gid;
    if (uid == 0) {
        return false;  // an account that is root in disguise: nothing to give up
    }
    // Without keep-caps the change of user ids clears every capability, the one that is kept too.
    if (prctl(PR_SET_KEEPCAPS, 1L, 0L, 0L, 0L) != 0) {
        throw PrivilegeError(PrivilegeAttempt::KeepCapabilities, account, errno);
    }
    if (setgroups(1, &gid) != 0) {
        throw PrivilegeError(PrivilegeAttempt::SetGroups, account, errno);
    }
    if (setresgid(gid, gid, gid) != 0) {
        throw PrivilegeError(PrivilegeAttempt::SetGroupIds, account, errno);
    }
    if (setresuid(uid, uid, uid) != 0) {
        throw PrivilegeError(PrivilegeAttempt::SetUserIds, account, errno);
    }
    KeepOnlyReadSearch(account);
    if (prctl(PR_SET_KEEPCAPS, 0L, 0L, 0L, 0L) != 0 ||
        prctl(PR_SET_NO_NEW_PRIVS, 1L, 0L, 0L, 0L) != 0) {
        throw PrivilegeError(PrivilegeAttempt::EndKeepCapabilities, account, errno);
    }
    return true;
}

}  // namespace platform
