// The recovery that "/install" gives the service, watched through the function that would store
// it: Wine's service manager keeps none of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../platform/win32/service_recovery.h"
#include "platform/files.h"

namespace {

// One recorded call to the change function: its level, plus the fields of that level's structure
// that the tests check.
struct Call {
    DWORD level = 0;
    std::vector<SC_ACTION> actions;
    DWORD resetPeriod = 0;
    bool rebootMessageOrCommand = false;
    BOOL onNonCrashFailures = FALSE;
};

// Global because RecordingChange is passed as a plain function pointer with no context. SetUp
// resets it before each test.
std::vector<Call> calls;
DWORD refusedLevel = 0;  // the level that fails, with ERROR_INVALID_LEVEL; 0: none

// Stands in for the change function with the same handle, level and info parameters. Every call is
// recorded before the refusal check, so a refused call is counted too.
BOOL WINAPI RecordingChange(SC_HANDLE, DWORD level, LPVOID info) {
    Call call;
    call.level = level;
    if (level == SERVICE_CONFIG_FAILURE_ACTIONS) {
        const auto* failure = static_cast<const SERVICE_FAILURE_ACTIONSW*>(info);
        // The actions are copied because info points into the caller's memory, which is only valid
        // during the call.
        call.actions.assign(failure->lpsaActions, failure->lpsaActions + failure->cActions);
        call.resetPeriod = failure->dwResetPeriod;
        // Only whether either string is set matters; the expected recovery sets neither.
        call.rebootMessageOrCommand =
            failure->lpRebootMsg != nullptr || failure->lpCommand != nullptr;
    } else if (level == SERVICE_CONFIG_FAILURE_ACTIONS_FLAG) {
        call.onNonCrashFailures = static_cast<const SERVICE_FAILURE_ACTIONS_FLAG*>(info)
                                      ->fFailureActionsOnNonCrashFailures;
    }
    calls.push_back(call);
    // A refused level fails like the API does: FALSE, with the code for GetLastError.
    if (level == refusedLevel) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    return TRUE;
}

class ServiceRecoveryTest : public testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        refusedLevel = 0;
    }
    // The first test shows these values arriving as a 60000 ms restart delay, a reset period of
    // 86400 and a flag of TRUE.
    const platform::ServiceRecovery recovery_{60, 86400, true};
};

TEST_F(ServiceRecoveryTest, RestartsAfterAMinuteOnEveryFailureAlsoAfterAnErrorStop) {
    // An empty note means both calls succeeded: the failure actions first, then the flag.
    EXPECT_EQ(platform::win32::SetServiceRecovery(nullptr, recovery_, RecordingChange), "");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].level, static_cast<DWORD>(SERVICE_CONFIG_FAILURE_ACTIONS));
    // First, second and every later failure.
    ASSERT_EQ(calls[0].actions.size(), 3u);
    for (const SC_ACTION& action : calls[0].actions) {
        EXPECT_EQ(action.Type, SC_ACTION_RESTART);
        EXPECT_EQ(action.Delay, 60000u);
    }
    EXPECT_EQ(calls[0].resetPeriod, 86400u);
    EXPECT_FALSE(calls[0].rebootMessageOrCommand);
    EXPECT_EQ(calls[1].level, static_cast<DWORD>(SERVICE_CONFIG_FAILURE_ACTIONS_FLAG));
    EXPECT_EQ(calls[1].onNonCrashFailures, TRUE);
}

TEST_F(ServiceRecoveryTest, ARefusedFlagIsReportedNotThrown) {
    refusedLevel = SERVICE_CONFIG_FAILURE_ACTIONS_FLAG;
    const std::string note =
        platform::win32::SetServiceRecovery(nullptr, recovery_, RecordingChange);
    EXPECT_NE(note.find("SERVICE_CONFIG_FAILURE_ACTIONS_FLAG"), std::string::npos) << note;
    // The note names the refused level and carries the system's text for the error, so the
    // installation can report it and go on.
    EXPECT_NE(note.find(platform::SystemErrorText(ERROR_INVALID_LEVEL)), std::string::npos) << note;
}

TEST_F(ServiceRecoveryTest, RefusedActionsFailTheInstallation) {
    refusedLevel = SERVICE_CONFIG_FAILURE_ACTIONS;
    try {
        // A refused action list throws SystemError with the code, and the flag is then never
        // attempted.
        platform::win32::SetServiceRecovery(nullptr, recovery_, RecordingChange);
        ADD_FAILURE() << "no error";
    } catch (const platform::SystemError& error) {
        EXPECT_EQ(error.Code(), ERROR_INVALID_LEVEL);
    }
    EXPECT_EQ(calls.size(), 1u);  // the flag alone would be meaningless
}

// Against Wine's real manager: the whole installation path, whatever Wine keeps.
TEST(ServiceRecoveryOnWineTest, SettingItOnARealServiceNeverFailsOnTheFlag) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    // The program is never started: the service is demand-start and nothing starts it.
    SC_HANDLE service = CreateServiceW(
        manager, L"QuarvisRecoveryProbe", L"QuarvisRecoveryProbe", SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
        L"C:\\windows\\system32\\notepad.exe", nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr) << GetLastError();
    // Without a change function, the settings go to the real service manager.
    EXPECT_NO_THROW(platform::win32::SetServiceRecovery(service, {60, 86400, true}));
    // The service is deleted before its handle is closed, then the manager handle is closed.
    DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

}  // namespace
