// What the pieces of the Win32 network facility share (not part of the platform API): the
// socket and its timed waits (net.cpp), the connection with its SChannel channel
// (net_connection.cpp) and the check of the server's certificate (net_certificate.cpp).
#pragma once

// winsock2.h before windows.h, which would otherwise pull in the old winsock.h
#include <winsock2.h>
#include <ws2tcpip.h>
// the rest after windows.h
#include <windows.h>
#define SECURITY_WIN32
#include <security.h>
#include <sspi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net.h"

namespace platform::win32 {

// A peer that stops reading for this long while we send is treated as gone. Our writes are a
// few kilobytes at most, so only a dead or hostile server ever gets near this.
constexpr int kWriteStallMilliseconds = 10000;

class Socket {
  public:
    explicit Socket(SOCKET socket = INVALID_SOCKET) : socket_(socket) {}
    Socket(Socket&& other) noexcept : socket_(std::exchange(other.socket_, INVALID_SOCKET)) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            Reset();
            socket_ = std::exchange(other.socket_, INVALID_SOCKET);
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { Reset(); }

    SOCKET Get() const { return socket_; }
    bool Valid() const { return socket_ != INVALID_SOCKET; }
    void Reset() {
        if (socket_ != INVALID_SOCKET) {
            closesocket(socket_);
            socket_ = INVALID_SOCKET;
        }
    }

  private:
    SOCKET socket_;
};

class Deadline {
  public:
    explicit Deadline(int milliseconds)
        : end_(GetTickCount64() + static_cast<ULONGLONG>(std::max(milliseconds, 0))) {}
    int Remaining() const {
        const ULONGLONG now = GetTickCount64();
        return now >= end_ ? 0 : static_cast<int>(end_ - now);
    }

  private:
    ULONGLONG end_;
};

enum class WaitFor { Read, Write };

// Waits until the socket can be read or written, or has failed; false on timeout. The wait goes
// in slices so that the abort probe is asked often enough for a stop to end it within a second.
bool Wait(SOCKET socket, WaitFor what, const Deadline& deadline, const AbortProbe& abort);

// The connection over a connected socket; TLS starts on demand.
std::unique_ptr<Connection> MakeConnection(Socket socket, std::string endpoint,
                                           int handshakeTimeoutMilliseconds,
                                           AbortProbe abortRequested);

// The binary form of an IPv4 or IPv6 literal; empty for a host name.
std::vector<BYTE> IpAddressBytes(const std::string& host);

// Whether a failed handshake's status means the server's certificate was refused.
bool IsCertificateRejection(long status);

// The failure of attempt on subject with a SECURITY_STATUS or certificate error: the system's
// text, the status in hex as the detail and, where it is one a user can act on, the reason.
TlsError SecurityFailure(NetAttempt attempt, const std::string& subject, long status);

// Checks the certificate the server sent during the handshake on context: chain to a trusted
// root, fit for server authentication, issued for serverName (a host name or an address).
// Throws TlsError with the reason.
void VerifyServerCertificate(CtxtHandle& context, const std::string& serverName,
                             const std::string& endpoint);

}  // namespace platform::win32
