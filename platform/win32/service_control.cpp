// Service control manager connections for status queries, start and stop.
#include <windows.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/service_control.h"
#include "platform/win32_handles.h"
#include "service_recovery.h"
#include "win32_support.h"

namespace platform {

namespace {

// Both connection kinds are one owned SC_HANDLE.
using OwnedServiceHandle = win32::UniqueServiceHandle;

}  // namespace

namespace win32 {

// Applies the failure actions first, then the non-crash flag. A failure of the first throws, while
// a failure of the second is only returned as text, which Install reports as an information event.
// An empty result means both took effect.
std::string SetServiceRecovery(SC_HANDLE service, const ServiceRecovery& recovery,
                               ChangeServiceConfig2Function change) {
    constexpr DWORD MillisecondsPerSecond = 1000;
    // First, second and subsequent failures, as the service's recovery page shows them.
    SC_ACTION actions[3];
    // All three slots (first, second and later failures) restart with the same delay.
    for (SC_ACTION& action : actions) {
        action.Type = SC_ACTION_RESTART;
        // Seconds to milliseconds: a delay of 60 becomes 60000.
        action.Delay = recovery.restartDelaySeconds * MillisecondsPerSecond;
    }
    SERVICE_FAILURE_ACTIONSW failureActions{};
    // After this many seconds without a failure, the manager resets its failure count to zero.
    failureActions.dwResetPeriod = recovery.resetPeriodSeconds;
    failureActions.lpRebootMsg = nullptr;
    failureActions.lpCommand = nullptr;
    failureActions.cActions = static_cast<DWORD>(std::size(actions));
    failureActions.lpsaActions = actions;
    if (!change(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failureActions)) {
        const int code = static_cast<int>(GetLastError());
        throw ServiceHostError(ServiceHostAttempt::SetRecovery, SystemFacts(code));
    }
    SERVICE_FAILURE_ACTIONS_FLAG flag{};
    flag.fFailureActionsOnNonCrashFailures = recovery.restartOnErrorStop ? TRUE : FALSE;
    if (!change(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag)) {
        const int code = static_cast<int>(GetLastError());
        return "ChangeServiceConfig2W(SERVICE_CONFIG_FAILURE_ACTIONS_FLAG): " +
               SystemErrorText(code);
    }
    return std::string();
}

}  // namespace win32

// The Impl types inherit the owned handle's constructors, so they wrap the raw SC_HANDLE directly.
struct ServiceManagerConnection::Impl : OwnedServiceHandle {
    using OwnedServiceHandle::OwnedServiceHandle;
};

struct ServiceConnection::Impl : OwnedServiceHandle {
    using OwnedServiceHandle::OwnedServiceHandle;
};

std::optional<ServiceManagerConnection> ServiceManagerConnection::Connect(std::uint32_t access) {
    // Null machine and database names mean the local manager's active database. On failure the
    // reason is left in GetLastError and only nullopt is returned.
    SC_HANDLE handle = OpenSCManagerW(nullptr, nullptr, access);
    if (handle == nullptr) {
        return std::nullopt;
    }
    return ServiceManagerConnection(std::make_unique<Impl>(handle));
}

ServiceManagerConnection::ServiceManagerConnection(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}
ServiceManagerConnection::ServiceManagerConnection(ServiceManagerConnection&&) noexcept = default;
ServiceManagerConnection::~ServiceManagerConnection() = default;

std::optional<ServiceConnection> ServiceConnection::Open(const ServiceManagerConnection& manager,
                                                         const std::string& serviceName,
                                                         std::uint32_t access) {
    // A missing service and denied access both give nullopt; only GetLastError tells them apart.
    SC_HANDLE handle = OpenServiceW(manager.Get().get(), win32::Wide(serviceName).c_str(), access);
    if (handle == nullptr) {
        return std::nullopt;
    }
    return ServiceConnection(std::make_unique<Impl>(handle));
}

ServiceConnection::ServiceConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ServiceConnection::ServiceConnection(ServiceConnection&&) noexcept = default;
ServiceConnection::~ServiceConnection() = default;

std::optional<std::uint32_t> ServiceConnection::QueryState() const {
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(impl_->get(), &status)) {
        return std::nullopt;
    }
    // The raw manager state, such as SERVICE_RUNNING or SERVICE_STOP_PENDING.
    return status.dwCurrentState;
}

std::uint32_t ServiceConnection::ControlStop() const {
    SERVICE_STATUS status{};
    // The status the manager fills in is not passed on. The result is 0 on success and the last
    // error code otherwise.
    if (ControlService(impl_->get(), SERVICE_CONTROL_STOP, &status)) {
        return 0;
    }
    return GetLastError();
}

bool ServiceConnection::Start() const {
    // Starts without arguments. Returns false on any failure, a service that is already running
    // included.
    return StartServiceW(impl_->get(), 0, nullptr) != 0;
}

}  // namespace platform
