// TCP client connections with optional TLS through SChannel, for the SMTP client: the socket,
// its timed waits and the connect.
//
// The socket is non-blocking for its whole life and every wait goes through select() with the
// time left, so the connect and read timeouts hold in every phase, TLS handshake included.
#include "platform/net.h"

#include <string>

#include "../portable/endpoint.h"
#include "net_support.h"
#include "platform/files.h"
#include "win32_support.h"

namespace platform {
namespace {

using win32::Deadline;
using win32::Socket;
using win32::Wait;
using win32::WaitFor;

// Starts Winsock 2.2 on construction and calls WSACleanup on destruction only when that start
// succeeded, so a failed WSAStartup is never paired with a cleanup.
class WinsockLibrary {
  public:
    WinsockLibrary() { started_ = WSAStartup(MAKEWORD(2, 2), &data_) == 0; }
    WinsockLibrary(const WinsockLibrary&) = delete;
    WinsockLibrary& operator=(const WinsockLibrary&) = delete;
    ~WinsockLibrary() {
        if (started_)
            WSACleanup();
    }
    bool Started() const { return started_; }

  private:
    WSADATA data_{};
    bool started_ = false;
};

// Every socket call needs Winsock started. The function-local static starts it on first use and
// cleans up at process exit. A failed start is not retried: every later call throws StartSockets
// again.
void EnsureWinsock() {
    static WinsockLibrary library;  // once per process, thread-safe since C++11
    if (!library.Started())
        throw NetworkError(NetAttempt::StartSockets, NetFacts({}));
}

// Frees the GetAddrInfoW list through unique_ptr, which skips its deleter for null, so a lookup
// that left the list null frees nothing.
struct AddressInfoDeleter {
    void operator()(ADDRINFOW* info) const { FreeAddrInfoW(info); }
};

// Tries one resolved address; returns an open socket, or an invalid one with lastError set.
Socket TryConnect(const ADDRINFOW& address, const Deadline& deadline, const AbortProbe& abort,
                  int& lastError, bool& timedOut) {
    Socket socket(::socket(address.ai_family, address.ai_socktype, address.ai_protocol));
    if (!socket.Valid()) {
        lastError = WSAGetLastError();
        return Socket();
    }
    u_long nonBlocking = 1;
    // Non-blocking before connect, so connect returns WSAEWOULDBLOCK at once and the wait below
    // bounds it by the shared deadline.
    if (ioctlsocket(socket.Get(), static_cast<long>(FIONBIO), &nonBlocking) != 0) {
        lastError = WSAGetLastError();
        return Socket();
    }
    if (connect(socket.Get(), address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) {
        return socket;
    }
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) {
        lastError = error;
        return Socket();
    }
    // Writability means the connect finished. A failed non-blocking connect is signalled through
    // the exception set that Wait also watches, so the outcome is read from SO_ERROR. A false
    // return means the deadline passed.
    if (!Wait(socket.Get(), WaitFor::Write, deadline, abort)) {
        timedOut = true;
        return Socket();
    }
    int socketError = 0;
    int length = sizeof socketError;
    if (getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&socketError),
                   &length) != 0) {
        socketError = WSAGetLastError();
    }
    if (socketError != 0) {
        lastError = socketError;
        return Socket();
    }
    return socket;
}

}  // namespace

// Waits in slices. With an abort probe, each select lasts at most kAbortProbeMilliseconds and the
// probe is polled between slices; without one, a single select covers all the remaining time. For
// example, a slice of 2500 ms becomes timeval {2, 500000}. Readiness or an error condition returns
// true.
bool win32::Wait(SOCKET socket, WaitFor what, const Deadline& deadline, const AbortProbe& abort) {
    for (;;) {
        // fd_set is filled by hand: the FD_SET macro does not pass our warning flags.
        fd_set ready{};
        ready.fd_count = 1;
        ready.fd_array[0] = socket;
        // The same socket also goes into the exception set, so a socket error wakes the wait
        // instead of letting it run to the deadline.
        fd_set failed = ready;
        const int remaining = deadline.Remaining();
        const int slice = abort ? std::min(remaining, kAbortProbeMilliseconds) : remaining;
        timeval timeout{slice / 1000, (slice % 1000) * 1000};
        const int result = select(0, what == WaitFor::Read ? &ready : nullptr,
                                  what == WaitFor::Write ? &ready : nullptr, &failed, &timeout);
        if (result == SOCKET_ERROR) {
            const int code = WSAGetLastError();
            throw NetworkError(NetAttempt::Wait, NetFacts({}, code, SystemErrorText(code)));
        }
        if (result > 0) {
            return true;
        }
        if (abort && abort()) {
            throw NetworkAborted(NetAttempt::Wait, NetFacts({}));
        }
        // Only a slice that covered all the remaining time proves the deadline is spent; a shorter
        // abort slice loops and asks Remaining() again.
        if (slice == remaining) {
            return false;
        }
    }
}

std::unique_ptr<Connection> ConnectTcp(const std::string& host, std::uint16_t port,
                                       int timeoutMilliseconds, AbortProbe abortRequested) {
    EnsureWinsock();
    const std::string endpoint = Endpoint(host, port);
    const Deadline deadline(timeoutMilliseconds);

    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    const int resolveResult =
        GetAddrInfoW(win32::Wide(host).c_str(), std::to_wstring(port).c_str(), &hints, &found);
    std::unique_ptr<ADDRINFOW, AddressInfoDeleter> addresses(found);
    // An empty host is refused even when the lookup itself succeeded.
    if (resolveResult != 0 || host.empty()) {
        throw NetworkError(NetAttempt::Resolve,
                           NetFacts(host, resolveResult, SystemErrorText(resolveResult)));
    }

    // lastError keeps the failure of the last address tried. A timeout ends the loop because all
    // addresses share one deadline, so none would have time left.
    int lastError = 0;
    bool timedOut = false;
    for (const ADDRINFOW* address = addresses.get(); address != nullptr;
         address = address->ai_next) {
        Socket socket = TryConnect(*address, deadline, abortRequested, lastError, timedOut);
        if (socket.Valid()) {
            // The connection gets the full timeout again for a later TLS handshake, not what is
            // left of the connect deadline.
            return win32::MakeConnection(std::move(socket), endpoint, timeoutMilliseconds,
                                         std::move(abortRequested));
        }
        if (timedOut)
            break;
    }
    if (timedOut)
        throw NetworkTimeout(NetAttempt::Connect, NetFacts(endpoint));
    throw NetworkError(NetAttempt::Connect,
                       NetFacts(endpoint, lastError, SystemErrorText(lastError)));
}

// The first call, with no buffer, only reports the needed length, terminator included. The second
// sets length to the characters written without the terminator, and the resize trims to that. Any
// failure gives "localhost".
std::string LocalHostName() {
    DWORD length = 0;
    GetComputerNameExW(ComputerNameDnsHostname, nullptr, &length);
    if (length == 0)
        return "localhost";
    std::wstring name(length, L'\0');
    if (!GetComputerNameExW(ComputerNameDnsHostname, name.data(), &length) || length == 0) {
        return "localhost";
    }
    name.resize(length);
    return win32::Narrow(name);
}

}  // namespace platform
