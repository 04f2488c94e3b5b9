// Talking to the service control manager about one service.
// Win32: OpenSCManagerW / OpenServiceW / QueryServiceStatus / ControlService / StartServiceW.
// POSIX: systemctl where systemd runs (unit <name>.service); Connect fails where it does not.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Service states as the control manager reports them (1 stopped ... 7 paused).
constexpr std::uint32_t ServiceStopped = 1, ServiceStartPending = 2, ServiceStopPending = 3,
                        ServiceRunning = 4, ServiceContinuePending = 5, ServicePausePending = 6,
                        ServicePaused = 7;
constexpr std::uint32_t ErrorServiceNotActive = 1062;

class ServiceManagerConnection {
public:
    // OpenSCManagerW(local machine, default database, access); nullopt on failure.
    static std::optional<ServiceManagerConnection> Connect(std::uint32_t access);
    ServiceManagerConnection(ServiceManagerConnection&&) noexcept;
    ~ServiceManagerConnection();

    struct Impl;
    Impl& Get() const { return *impl_; }

private:
    explicit ServiceManagerConnection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class ServiceConnection {
public:
    // OpenServiceW(manager, name, access); nullopt on failure.
    static std::optional<ServiceConnection> Open(const ServiceManagerConnection& manager,
                                                 const std::string& serviceName,
                                                 std::uint32_t access);
    ServiceConnection(ServiceConnection&&) noexcept;
    ~ServiceConnection();

    // Current state, nullopt when the query fails.
    std::optional<std::uint32_t> QueryState() const;
    // Sends the stop control; 0 when accepted, else the system error code (1062: not active).
    std::uint32_t ControlStop() const;
    // Starts with no arguments; true when the start request was accepted.
    bool Start() const;

    struct Impl;

private:
    explicit ServiceConnection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
