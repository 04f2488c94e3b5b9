// systemd's notification protocol, against a datagram socket of the test's own, at a path and in
// the abstract namespace, as systemd offers either.
#include "platform/service_notify.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "TempFolder.h"

namespace {

// Binds a datagram socket under the given name and points NOTIFY_SOCKET at it for the object's
// lifetime; the destructor removes the variable before closing the socket.
class NotifySocket {
  public:
    // name: a path, or "@..." for the abstract namespace.
    explicit NotifySocket(const std::string& name) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.data(), name.size());
        // For the abstract namespace the leading @ becomes a NUL byte; the rest of the name is
        // copied as is.
        if (name[0] == '@')
            address.sun_path[0] = '\0';
        // The length counts the name's bytes without a terminating NUL, as an abstract name needs:
        // "@ab" gives the offset plus 3.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), length), 0) << name;
        ::setenv("NOTIFY_SOCKET", name.c_str(), 1);
    }
    ~NotifySocket() {
        ::unsetenv("NOTIFY_SOCKET");
        ::close(fd_);
    }
    std::string Receive() const {
        char buffer[256];
        // MSG_DONTWAIT returns at once when no datagram came, giving "(nothing)" instead of
        // blocking the test.
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        return got < 0 ? std::string("(nothing)") : std::string(buffer, static_cast<size_t>(got));
    }

  private:
    int fd_ = -1;
};

TEST(ServiceNotifyTest, SendsTheStateToThePathOrAbstractSocket) {
    TempFolder folder;
    for (const std::string& name :
         {(folder.Path() / "notify").string(), "@quarvis-test-" + std::to_string(::getpid())}) {
        NotifySocket socket(name);
        EXPECT_EQ(platform::NotifyServiceManager("READY=1\nSTATUS=l\xC3\xA4uft"), 0) << name;
        EXPECT_EQ(socket.Receive(), "READY=1\nSTATUS=l\xC3\xA4uft") << name;
    }
}

TEST(ServiceNotifyTest, NothingIsSentWithoutAManagerAndAGoneOneIsReported) {
    ::unsetenv("NOTIFY_SOCKET");
    // Without NOTIFY_SOCKET nothing is sent and the call reports success.
    EXPECT_EQ(platform::NotifyServiceManager("WATCHDOG=1"), 0);
    TempFolder folder;
    ::setenv("NOTIFY_SOCKET", (folder.Path() / "gone").c_str(), 1);
    // A path with nothing bound there, and a path that is not absolute, both give a nonzero
    // result.
    EXPECT_NE(platform::NotifyServiceManager("WATCHDOG=1"), 0);
    ::setenv("NOTIFY_SOCKET", "relative/path", 1);
    EXPECT_NE(platform::NotifyServiceManager("WATCHDOG=1"), 0);
    ::unsetenv("NOTIFY_SOCKET");
}

TEST(ServiceNotifyTest, WatchdogIntervalIsOursOnlyForOurProcess) {
    ::setenv("WATCHDOG_USEC", "30000000", 1);
    ::unsetenv("WATCHDOG_PID");
    // WATCHDOG_USEC is in microseconds: 30000000 gives 30000 ms with no WATCHDOG_PID or with this
    // process's pid; another pid, or no WATCHDOG_USEC, gives 0.
    EXPECT_EQ(platform::WatchdogIntervalMilliseconds(), 30000u);
    ::setenv("WATCHDOG_PID", std::to_string(::getpid()).c_str(), 1);
    EXPECT_EQ(platform::WatchdogIntervalMilliseconds(), 30000u);
    ::setenv("WATCHDOG_PID", std::to_string(::getpid() + 1).c_str(), 1);
    EXPECT_EQ(platform::WatchdogIntervalMilliseconds(), 0u) << "a parent's watchdog";
    ::unsetenv("WATCHDOG_PID");
    ::unsetenv("WATCHDOG_USEC");
    EXPECT_EQ(platform::WatchdogIntervalMilliseconds(), 0u);
}

}  // namespace
