// The stop and start phases of ServiceAction, apart from the service control manager, so that
// their rules (which refusal ends the action, how long to wait for a pending state) can be run
// against a scripted service.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// While a service is starting or stopping, its state is asked this often, and for at most this
// long: the settings window waits without answering until then.
constexpr std::uint32_t ServiceStatePollMilliseconds = 250;
constexpr std::uint64_t ServiceWaitLimitMilliseconds = 30000;

// One open service, as the control manager offers it.
class ControllableService {
  public:
    virtual ~ControllableService() = default;
    virtual std::optional<std::uint32_t> QueryState() const = 0;
    // 0 when the stop was accepted, else the system's error code (1062: not active).
    virtual std::uint32_t ControlStop() const = 0;
    virtual bool Start() const = 0;
};

struct ServiceWaitClock {
    std::function<std::uint64_t()> milliseconds;  // monotonic
    std::function<void(std::uint32_t)> sleep;
};

struct ServicePhasesResult {
    bool stopRefused = false;    // refused with another error than "not active": nothing else ran
    bool inWantedState = false;  // stopped after "STOP", running after anything else
};

// upperAction is the action text in upper case; serviceState asks the state afresh.
ServicePhasesResult RunServiceActionPhases(const ControllableService& service,
                                           const std::string& upperAction,
                                           const std::function<std::uint32_t()>& serviceState,
                                           const ServiceWaitClock& clock);
