/*
 * Sends a state message as one datagram to the Unix socket named in NOTIFY_SOCKET, and reads the
 * watchdog interval from WATCHDOG_USEC. Both read only the environment. An unset or empty variable
 * means there is nothing to tell, so NotifyServiceManager returns 0 without sending anything, and
 * errors come back as errno values.
 */
#include "platform/service_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "handles.h"

namespace platform {

int NotifyServiceManager(const std::string& state) {
    const char* socketPath = std::getenv("NOTIFY_SOCKET");
    if (socketPath == nullptr || socketPath[0] == '\0')
        return 0;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(socketPath);
    // "/path" names a socket file, "@name" one in the abstract namespace (a leading NUL).
    if ((socketPath[0] != '/' && socketPath[0] != '@') || length >= sizeof address.sun_path)
        return EINVAL;
    // sun_path was zero-filled and length is below its size, so at least one zero byte stays after
    // the copied path.
    std::memcpy(address.sun_path, socketPath, length);
    if (address.sun_path[0] == '@')
        address.sun_path[0] = '\0';
    const posix::FileDescriptor socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0)
        return errno;
    // The length covers the path bytes only, with no terminating zero. That matters for abstract
    // names, where a trailing zero would become part of the name: "@app" gives offsetof plus 4.
    const socklen_t addressLength =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
    // MSG_NOSIGNAL makes a failed send return an error instead of raising SIGPIPE.
    if (::sendto(socket.Get(), state.data(), state.size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&address), addressLength) < 0)
        return errno;
    return 0;
}

std::uint64_t WatchdogIntervalMilliseconds() {
    const char* micro = std::getenv("WATCHDOG_USEC");
    if (micro == nullptr || micro[0] == '\0')
        return 0;
    // The watchdog of a parent that started us is not ours to feed.
    if (const char* pid = std::getenv("WATCHDOG_PID"); pid != nullptr && pid[0] != '\0') {
        char* end = nullptr;
        const long long owner = std::strtoll(pid, &end, 10);
        // The *end check rejects a pid with trailing text, such as "12x".
        if (*end != '\0' || owner != static_cast<long long>(::getpid()))
            return 0;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(micro, &end, 10);
    if (*end != '\0')
        return 0;
    // Microseconds are truncated to milliseconds: "30000000" gives 30000, while anything under
    // 1000 gives 0, the same as no watchdog.
    return value / 1000;
}

}  // namespace platform
