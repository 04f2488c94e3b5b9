/*
 * Queries and drives a service through the platform's service control manager. ServiceAction
 * upper-cases the action. ControlService opens the manager and the service, and
 * RunServiceActionPhases stops, starts or does both through the ControllableService interface.
 * ManagedService forwards that interface to the open connection. The waits for a pending state run
 * on an injected clock, so the phases can run against a scripted service. Each state check after a
 * phase opens a fresh connection through GetServiceState.
 */
#include "ServiceStatus.h"

#include "DebugLog.h"
#include "InstallPaths.h"
#include "ServiceActionPhases.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/service_control.h"
#include "platform/text.h"

namespace {

// Access rights asked of the service control manager.
constexpr std::uint32_t ManagerConnectAccess = 0x0001;
// GetServiceState asks only for query access; ControlService asks for full access because it stops
// and starts the service.
constexpr std::uint32_t ServiceQueryStatusAccess = 0x0004;
constexpr std::uint32_t ServiceAllAccess = 0x000F003F;

// Asks the state while it is pendingState, pausing between two queries, up to the wait limit.
void WaitWhileState(const ControllableService& service, std::uint32_t pendingState,
                    const ServiceWaitClock& clock) {
    // The limit counts from the first query, so a service that stays pending ends the wait after
    // about 30000 ms, roughly 120 polls at 250 ms, without any error.
    const std::uint64_t start = clock.milliseconds();
    while (true) {
        const auto state = service.QueryState();
        // A failed query or any other state ends the wait at once; the caller then judges the
        // outcome with a fresh state query.
        if (!state || *state != pendingState)
            return;
        if (clock.milliseconds() - start >= ServiceWaitLimitMilliseconds)
            return;
        clock.sleep(ServiceStatePollMilliseconds);
    }
}

class ManagedService : public ControllableService {
  public:
    explicit ManagedService(const platform::ServiceConnection& connection)
        : connection_(connection) {}
    std::optional<std::uint32_t> QueryState() const override { return connection_.QueryState(); }
    std::uint32_t ControlStop() const override { return connection_.ControlStop(); }
    bool Start() const override { return connection_.Start(); }

  private:
    // Only a reference: the connection must outlive this object, as it does in ControlService,
    // where both live for a single call.
    const platform::ServiceConnection& connection_;
};

}  // namespace

ServicePhasesResult RunServiceActionPhases(const ControllableService& service,
                                           const std::string& upperAction,
                                           const std::function<std::uint32_t()>& serviceState,
                                           const ServiceWaitClock& clock) {
    ServicePhasesResult result;
    // Any action other than START stops first, so "RESTART", or any unknown word, runs both
    // phases.
    if (upperAction != "START") {
        const std::uint32_t refusal = service.ControlStop();
        if (refusal == 0) {
            WaitWhileState(service, platform::ServiceStopPending, clock);
        } else if (refusal != platform::ErrorServiceNotActive) {
            result.stopRefused = true;
            return result;
        }
        // Overwritten when a start phase follows, so for a restart only the running check counts.
        result.inWantedState = serviceState() == platform::ServiceStopped;
    }
    if (upperAction != "STOP") {
        // A failed start skips the wait but still checks the state, so a service that is already
        // running counts as in the wanted state.
        if (service.Start())
            WaitWhileState(service, platform::ServiceStartPending, clock);
        result.inWantedState = serviceState() == platform::ServiceRunning;
    }
    return result;
}

namespace {

// Opens the service, runs the phases and closes the service handle, then the manager
// connection, whichever way it ends. Not opened: nothing done, not in the wanted state.
ServicePhasesResult ControlService(const std::string& serviceName, const std::string& upperAction) {
    const auto manager = platform::ServiceManagerConnection::Connect(ManagerConnectAccess);
    if (!manager)
        return ServicePhasesResult{};
    const auto service = platform::ServiceConnection::Open(*manager, serviceName, ServiceAllAccess);
    if (!service)
        return ServicePhasesResult{};
    const ServiceWaitClock clock{platform::TickCountMilliseconds, platform::SleepMilliseconds};
    // The temporary ManagedService lives until this call returns, and the service connection it
    // refers to lives until ControlService returns.
    return RunServiceActionPhases(
        ManagedService(*service), upperAction, [&] { return GetServiceState(serviceName); }, clock);
}

}  // namespace

std::uint32_t GetServiceState(const std::string& serviceName) {
    const auto manager = platform::ServiceManagerConnection::Connect(ManagerConnectAccess);
    // 0 stands for every failure here: no manager, no service or a failed query all give it, so a
    // caller cannot tell these cases apart.
    if (!manager)
        return 0;
    const auto service =
        platform::ServiceConnection::Open(*manager, serviceName, ServiceQueryStatusAccess);
    if (!service)
        return 0;
    return service->QueryState().value_or(0);
}

bool ServiceAction(const std::string& serviceName, const std::string& action) {
    // Upper-casing makes "stop" and "Stop" behave as STOP.
    const ServicePhasesResult phases = ControlService(serviceName, platform::ToUpper(action));
    if (phases.stopRefused)
        return false;  // the service could not take the stop now: no start, no log line
    // Runs before DebugEnabled and LogFileName are used below.
    ReadInstallPaths();
    if (DebugEnabled) {
        WriteLog(LogFileName, "Internal | ServiceAction: " + serviceName + " - " + action,
                 phases.inWantedState ? TagOk : TagFail, platform::Now());
    }
    return phases.inWantedState;
}
