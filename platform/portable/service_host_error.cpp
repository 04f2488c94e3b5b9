/*
 * Builds the service host's failure. AttemptName turns the failed step into the phrase that what()
 * carries, and the constructor keeps that step in attempt_ beside the system's facts.
 */
#include <utility>

#include "platform/service_host.h"

namespace platform {
namespace {

const char* AttemptName(ServiceHostAttempt attempt) {
    switch (attempt) {
        case ServiceHostAttempt::FindProgram:
            return "find the program's path";
        case ServiceHostAttempt::RegisterService:
            return "register the service";
        case ServiceHostAttempt::RemoveService:
            return "remove the service";
        case ServiceHostAttempt::CreateWakeEvent:
            return "create the wake event";
        case ServiceHostAttempt::SetRecovery:
            return "set the service's recovery";
        case ServiceHostAttempt::CreateSignalPipe:
            return "create the signal pipe";
        case ServiceHostAttempt::CatchSignals:
            return "catch the control signals";
        case ServiceHostAttempt::RemoveUnitFile:
            return "remove the unit file";
    }
    // Reached only for a value outside the listed attempts, such as one made by a cast.
    return "service host";
}

}  // namespace

ServiceHostError::ServiceHostError(ServiceHostAttempt attempt, Facts facts)
    : SystemError(AttemptName(attempt), std::move(facts)), attempt_(attempt) {}

}  // namespace platform
