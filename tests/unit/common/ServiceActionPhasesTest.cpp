// The stop and start phases against a scripted service and a clock that only moves when the
// phases sleep, so the wait bound is tried without waiting.
#include "ServiceActionPhases.h"

#include <gtest/gtest.h>

#include "platform/service_control.h"

namespace {

// A pendingQueries value meaning the pending state never ends, used to try the wait bound.
constexpr int StaysPending = -1;

// Scripts one service: a stop or start enters a pending state, which turns into stopped or running
// after a set number of queries. The interface's methods are const, so the state and counters are
// mutable.
class ScriptedService : public ControllableService {
  public:
    ScriptedService(std::uint32_t state, int pendingQueries, std::uint32_t stopRefusal)
        : state_(state), pendingQueries_(pendingQueries), stopRefusal_(stopRefusal) {}

    std::optional<std::uint32_t> QueryState() const override {
        ++queries;
        // A pending state lasts for pendingQueries_ queries, then the change is done.
        if (IsPending() && pendingLeft_ != StaysPending && pendingLeft_-- == 0) {
            state_ = state_ == platform::ServiceStopPending ? platform::ServiceStopped
                                                            : platform::ServiceRunning;
        }
        return state_;
    }
    // A set refusal code wins over everything else, and stopping a stopped service answers
    // ErrorServiceNotActive.
    std::uint32_t ControlStop() const override {
        ++stops;
        if (stopRefusal_ != 0)
            return stopRefusal_;
        if (state_ == platform::ServiceStopped)
            return platform::ErrorServiceNotActive;
        Enter(platform::ServiceStopPending);
        return 0;
    }
    bool Start() const override {
        ++starts;
        if (state_ != platform::ServiceStopped)
            return false;  // already running: refused
        Enter(platform::ServiceStartPending);
        return true;
    }
    // Queries first, so each poll through this callback moves the script on.
    std::uint32_t State() const {
        QueryState();
        return state_;
    }

    mutable int queries = 0, stops = 0, starts = 0;

  private:
    bool IsPending() const {
        return state_ == platform::ServiceStopPending || state_ == platform::ServiceStartPending;
    }
    void Enter(std::uint32_t pendingState) const {
        state_ = pendingState;
        pendingLeft_ = pendingQueries_;
    }

    mutable std::uint32_t state_;
    int pendingQueries_;
    mutable int pendingLeft_ = 0;
    std::uint32_t stopRefusal_;
};

struct PhaseCase {
    const char* name;
    std::uint32_t initialState;
    const char* upperAction;
    int pendingQueries;
    std::uint32_t stopRefusal;
    bool inWantedState, stopRefused;
    int stops, starts;
};

constexpr std::uint32_t Stopped = platform::ServiceStopped, Running = platform::ServiceRunning,
                        StartPending = platform::ServiceStartPending;
constexpr std::uint32_t CannotAcceptControl = 1061;

// A stop of a stopped service and a start of a running one still make one call each and end in the
// wanted state. RESTART makes one stop and one start, and an empty action text acts as RESTART.
const PhaseCase PhaseCases[] = {
    {"StopRunning", Running, "STOP", 3, 0, true, false, 1, 0},
    {"StopAlreadyStopped", Stopped, "STOP", 3, 0, true, false, 1, 0},
    {"StartStopped", Stopped, "START", 2, 0, true, false, 0, 1},
    {"StartAlreadyRunning", Running, "START", 2, 0, true, false, 0, 1},
    {"RestartRunning", Running, "RESTART", 2, 0, true, false, 1, 1},
    {"RestartStopped", Stopped, "RESTART", 2, 0, true, false, 1, 1},
    {"OtherTextRestarts", Running, "", 1, 0, true, false, 1, 1},
    {"RestartWhileStartingIsRefused", StartPending, "RESTART", 2, CannotAcceptControl, false, true,
     1, 0},
    {"StopRefusedEndsStop", Running, "STOP", 2, CannotAcceptControl, false, true, 1, 0},
    {"StopStuckPendingFails", Running, "STOP", StaysPending, 0, false, false, 1, 0},
    {"StartStuckPendingFails", Stopped, "START", StaysPending, 0, false, false, 0, 1},
};

class ServiceActionPhasesTest : public testing::TestWithParam<PhaseCase> {};

TEST_P(ServiceActionPhasesTest, EndsInWantedStateOrReportsWhyNot) {
    const PhaseCase& c = GetParam();
    ScriptedService service(c.initialState, c.pendingQueries, c.stopRefusal);
    std::uint64_t now = 0;
    int sleeps = 0;
    // Time moves only inside sleep, and every sleep must last ServiceStatePollMilliseconds, so the
    // bound is reached after a known number of polls.
    const ServiceWaitClock clock{[&] { return now; },
                                 [&](std::uint32_t milliseconds) {
                                     EXPECT_EQ(milliseconds, ServiceStatePollMilliseconds);
                                     now += milliseconds;
                                     ++sleeps;
                                 }};
    // The state callback goes through State(), so each poll also counts as a query.
    const ServicePhasesResult result = RunServiceActionPhases(
        service, c.upperAction, [&] { return service.State(); }, clock);

    EXPECT_EQ(result.inWantedState, c.inWantedState);
    EXPECT_EQ(result.stopRefused, c.stopRefused);
    EXPECT_EQ(service.stops, c.stops);
    EXPECT_EQ(service.starts, c.starts);
    if (c.pendingQueries == StaysPending) {
        // Gave up at the bound, not before and not long after.
        EXPECT_GE(now, ServiceWaitLimitMilliseconds);
        EXPECT_LT(now, ServiceWaitLimitMilliseconds + ServiceStatePollMilliseconds);
    } else {
        // Each pending query may cost at most two pauses.
        EXPECT_LE(sleeps, c.pendingQueries * 2) << "no needless pauses";
    }
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Cases, ServiceActionPhasesTest, testing::ValuesIn(PhaseCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
