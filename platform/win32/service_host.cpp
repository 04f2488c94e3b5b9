// The Win32 service host: registration with the service control manager from the command line,
// and the four threads of a running service (main message loop, control dispatcher, service
// main, service thread). The monitoring loop only sees ServiceContext.
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../portable/host_words.h"
#include "platform/eventlog.h"
#include "platform/files.h"
#include "platform/printable.h"
#include "platform/service_command_line.h"
#include "platform/service_host.h"
#include "platform/win32_handles.h"
#include "service_recovery.h"
#include "win32_support.h"

namespace platform {
namespace {

using win32::Narrow;
using win32::Wide;

std::string LastErrorText() {
    return SystemErrorText(static_cast<int>(GetLastError()));
}

// The code is taken before anything else can overwrite it.
[[noreturn]] void ThrowLastError(ServiceHostAttempt attempt) {
    const int code = static_cast<int>(GetLastError());
    throw ServiceHostError(attempt, SystemFacts(code));
}

// The full path of the running program as the service manager takes it: the service's image
// path. Unlike platform::ProgramPath, a failure is an error here, never an empty path.
std::wstring ProgramImagePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            ThrowLastError(ServiceHostAttempt::FindProgram);
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramFileName() {
    const std::wstring path = ProgramImagePath();
    const auto slash = path.find_last_of(L"\\/");
    return Narrow(path.substr(slash == std::wstring::npos ? 0 : slash + 1));
}

using ScmHandle = win32::UniqueServiceHandle;
using KernelHandle = win32::UniqueHandle;

void ShowMessage(const ServiceHostWords& words, const std::string& text, bool error) {
    const std::string& caption = error ? words.errorCaption : words.informationCaption;
    MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(),
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

// A failed registration goes to standard error and the event log, and, unless silent, into a box.
// A silent run is a script's or a setup's on a server where nobody can click a box away: a box
// there would hold the deployment for ever.
int RegistrationFailed(const ServiceIdentity& identity, bool silent, const std::string& text) {
    std::fprintf(stderr, "%s\n", PrintableText(text).c_str());
    std::fflush(stderr);
    ReportErrorEvent(identity.name, text);
    if (!silent) {
        ShowMessage(identity.words, text, true);
    }
    return 1;
}

// One registration change (install or uninstall) with its outcome. Without administrative
// rights the manager cannot be opened at all; the program then only tells why and ends.
int ChangeRegistration(const ServiceIdentity& identity, bool silent, bool install,
                       const std::function<void(SC_HANDLE manager)>& change) {
    const ScmHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) {
        return RegistrationFailed(identity, silent, LastErrorText());
    }
    try {
        change(manager.get());
    } catch (...) {
        return RegistrationFailed(
            identity, silent, RegistrationFailedText(identity, install, std::current_exception()));
    }
    if (!silent) {
        ShowMessage(identity.words, install ? identity.words.installed : identity.words.uninstalled,
                    false);
    }
    return 0;
}

int Install(const ServiceIdentity& identity, const ServiceCallbacks& callbacks, bool silent) {
    return ChangeRegistration(identity, silent, true, [&](SC_HANDLE manager) {
        const std::wstring imagePath = L"\"" + ProgramImagePath() + L"\"";
        const ScmHandle service(CreateServiceW(
            manager, Wide(identity.name).c_str(), Wide(identity.displayName).c_str(),
            SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
            SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, imagePath.c_str(), nullptr, nullptr, nullptr,
            nullptr, nullptr));
        if (!service) {
            ThrowLastError(ServiceHostAttempt::RegisterService);
        }
        std::string recoveryNote;
        try {
            if (identity.recovery.restartDelaySeconds != 0) {
                recoveryNote = win32::SetServiceRecovery(service.get(), identity.recovery);
            }
            if (callbacks.afterInstall) {
                callbacks.afterInstall();
            }
        } catch (...) {
            // A half-registered service (no event source, no description) is worse than none.
            DeleteService(service.get());
            throw;
        }
        // After the handler, which registers the event source the note goes to.
        if (!recoveryNote.empty()) {
            ReportInformationEvent(identity.name, recoveryNote);
        }
    });
}

int Uninstall(const ServiceIdentity& identity, const ServiceCallbacks& callbacks, bool silent) {
    return ChangeRegistration(identity, silent, false, [&](SC_HANDLE manager) {
        {
            const ScmHandle service(
                OpenServiceW(manager, Wide(identity.name).c_str(), SERVICE_ALL_ACCESS));
            // A running service is not stopped first: the manager removes it once it stops.
            if (!service || !DeleteService(service.get())) {
                ThrowLastError(ServiceHostAttempt::RemoveService);
            }
        }
        if (callbacks.afterUninstall) {
            callbacks.afterUninstall();
        }
    });
}

// The service-specific exit code of a stop caused by an error, the exit status of the POSIX
// daemon in the same case.
constexpr DWORD FailedExitCode = 1;

// The control codes travel to the service thread as this thread message.
constexpr UINT ControlMessage = WM_APP + 1;

// One running service per process: the dispatcher's callbacks carry no context pointer, so they
// find the host through this.
class RunningService;
std::atomic<RunningService*> currentService{nullptr};

class RunningService final : public ServiceContext {
  public:
    RunningService(const ServiceIdentity& identity, const ServiceCallbacks& callbacks)
        : identity_(identity),
          callbacks_(callbacks),
          wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        if (!wake_) {
            ThrowLastError(ServiceHostAttempt::CreateWakeEvent);
        }
    }

    bool Terminated() const override { return terminated_; }
    // Set by the control handler on the dispatcher's thread, read by the service thread while a
    // check waits on the mail server.
    bool StopRequested() const override { return terminated_ || stopArrived_.load(); }
    void ReportStopWait(int milliseconds) override {
        Report(SERVICE_STOP_PENDING, static_cast<DWORD>(milliseconds) + StopWaitMarginMs);
    }

    // The control handler signals wake_ after posting, so a request ends this wait; the message
    // itself is taken by ProcessRequests.
    WakeReason WaitForRequestOr(WaitHandle signal, std::uint32_t milliseconds) override {
        const HANDLE handles[2] = {wake_.get(), reinterpret_cast<HANDLE>(signal.native)};
        switch (WaitForMultipleObjects(signal.native != -1 ? 2 : 1, handles, FALSE, milliseconds)) {
            case WAIT_OBJECT_0:
                return WakeReason::Request;
            case WAIT_OBJECT_0 + 1:
                return WakeReason::Signalled;
            case WAIT_TIMEOUT:
                return WakeReason::TimedOut;
            default:
                // A handle that cannot be waited on must not turn the loop into a busy one.
                Sleep(milliseconds);
                return WakeReason::TimedOut;
        }
    }

    bool TakeResumed() override {
        const bool resumed = resumed_;
        resumed_ = false;
        return resumed;
    }

    // While paused the service thread stays in here. It waits on an event rather than suspending
    // itself: a SuspendThread of its own that comes after the handler's ResumeThread (the
    // continue arrived between reporting "paused" and suspending) would never be undone. The
    // handler posts first and signals second, so a wake-up can never be lost.
    void ProcessRequests() override {
        for (;;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == ControlMessage) {
                    HandleControl(static_cast<DWORD>(message.wParam));
                } else {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
            if (!paused_ || terminated_) {
                return;
            }
            WaitForSingleObject(wake_.get(), INFINITE);
        }
    }

    // Service-main thread, called by the dispatcher.
    void Main() {
        statusHandle_ = RegisterServiceCtrlHandlerW(Wide(identity_.name).c_str(), &ControlHandler);
        if (statusHandle_ == nullptr) {
            ReportErrorEvent(identity_.name, LastErrorText());
            return;
        }
        Report(SERVICE_START_PENDING);
        DWORD threadId = 0;
        // Created suspended so that the handler knows the thread's id before it can run.
        KernelHandle thread(
            CreateThread(nullptr, 0, &ServiceThreadStart, this, CREATE_SUSPENDED, &threadId));
        if (thread) {
            serviceThreadId_ = threadId;
            ResumeThread(thread.get());
            WaitForSingleObject(thread.get(), INFINITE);
        } else {
            ReportErrorEvent(identity_.name, LastErrorText());
            failed_ = true;
        }
        // A stop by an error carries an error exit code, so that the manager's recovery (which
        // restarts a service only after a failure) applies.
        Report(SERVICE_STOPPED);
    }

  private:
    static void WINAPI ControlHandler(DWORD control) {
        RunningService* service = currentService.load();
        if (service == nullptr) {
            return;
        }
        const DWORD threadId = service->serviceThreadId_.load();
        if (threadId == 0) {
            return;
        }
        // The manager answers the stop request with the state reported when this handler
        // returns. Were that still "running", a caller that waits while the service is
        // stop-pending would stop waiting at once, and a restart would find the service still
        // running. So stop-pending is reported here already; the loop ends as before.
        if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
            service->Report(SERVICE_STOP_PENDING);
            service->stopArrived_.store(true);
        }
        if (PostThreadMessageW(threadId, ControlMessage, control, 0)) {
            SetEvent(service->wake_.get());
        }
    }

    static DWORD WINAPI ServiceThreadStart(void* parameter) {
        static_cast<RunningService*>(parameter)->ServiceThread();
        return 0;
    }

    void ServiceThread() {
        // The thread's message queue must exist before the first control can be posted to it;
        // controls are accepted only from "running" on, reported after this.
        MSG message;
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        Report(SERVICE_START_PENDING);
        Report(SERVICE_RUNNING);
        try {
            if (callbacks_.execute) {
                callbacks_.execute(*this);
            }
            ProcessRequests();
        } catch (...) {
            ReportErrorEvent(identity_.name,
                             ExecuteFailedText(identity_.words, std::current_exception()));
            failed_ = true;
        }
    }

    void HandleControl(DWORD control) {
        switch (control) {
            case SERVICE_CONTROL_STOP:
            case SERVICE_CONTROL_SHUTDOWN:
                Report(SERVICE_STOP_PENDING);
                terminated_ = true;
                paused_ = false;
                break;
            case SERVICE_CONTROL_PAUSE:
                Report(SERVICE_PAUSE_PENDING);
                Report(SERVICE_PAUSED);
                paused_ = true;
                break;
            case SERVICE_CONTROL_CONTINUE:
                Report(SERVICE_CONTINUE_PENDING);
                Report(SERVICE_RUNNING);
                resumed_ = resumed_ || paused_;
                paused_ = false;
                break;
            case SERVICE_CONTROL_INTERROGATE:
                Report(CurrentState());
                break;
            default:
                break;
        }
    }

    DWORD CurrentState() {
        const ReportLock lock(reportLock_);
        return state_;
    }

    // Called from the service-main, the service and the dispatcher thread (stop requests).
    void Report(DWORD state, DWORD waitHint = 5000) {
        const ReportLock lock(reportLock_);
        state_ = state;
        SERVICE_STATUS status{};
        status.dwServiceType = SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS;
        status.dwCurrentState = state;
        status.dwControlsAccepted =
            state == SERVICE_START_PENDING
                ? 0
                : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN;
        const bool failedStop = state == SERVICE_STOPPED && failed_;
        status.dwWin32ExitCode = failedStop ? ERROR_SERVICE_SPECIFIC_ERROR : NO_ERROR;
        status.dwServiceSpecificExitCode = failedStop ? FailedExitCode : 0;
        const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING ||
                             state == SERVICE_PAUSE_PENDING || state == SERVICE_CONTINUE_PENDING;
        status.dwCheckPoint = pending ? ++checkPoint_ : 0;
        status.dwWaitHint = waitHint;
        if (!SetServiceStatus(statusHandle_, &status)) {
            ReportErrorEvent(identity_.name, LastErrorText());
        }
    }

    struct ReportLock {
        explicit ReportLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
        ReportLock(const ReportLock&) = delete;
        ReportLock& operator=(const ReportLock&) = delete;
        ~ReportLock() { ReleaseSRWLockExclusive(&lock_); }
        SRWLOCK& lock_;
    };

    // What the loop needs after a held-back stop to close the connection and end.
    static constexpr DWORD StopWaitMarginMs = 5000;

    const ServiceIdentity& identity_;
    const ServiceCallbacks& callbacks_;
    KernelHandle wake_;
    SERVICE_STATUS_HANDLE statusHandle_ = nullptr;
    SRWLOCK reportLock_ = SRWLOCK_INIT;
    std::atomic<DWORD> serviceThreadId_{0};
    std::atomic<bool> stopArrived_{false};
    DWORD state_ = SERVICE_STOPPED;
    DWORD checkPoint_ = 0;
    bool terminated_ = false;
    bool paused_ = false;
    // Set by the service thread before it ends, read by service main after it has joined it.
    bool failed_ = false;
    bool resumed_ = false;
};

void WINAPI ServiceMain(DWORD /*argumentCount*/, LPWSTR* /*arguments*/) {
    if (RunningService* service = currentService.load()) {
        service->Main();
    }
}

struct DispatcherStart {
    std::wstring serviceName;
    DWORD error = NO_ERROR;
};

DWORD WINAPI DispatcherThread(void* parameter) {
    auto* start = static_cast<DispatcherStart*>(parameter);
    SERVICE_TABLE_ENTRYW table[] = {{start->serviceName.data(), &ServiceMain}, {nullptr, nullptr}};
    // Returns when the service has stopped, or at once when the program was not started by the
    // service control manager (1063).
    if (!StartServiceCtrlDispatcherW(table)) {
        start->error = GetLastError();
    }
    return 0;
}

// The main thread keeps a message loop, as a program with a desktop would, until the dispatcher
// thread ends.
void RunMessageLoopUntil(HANDLE thread) {
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            return;
        }
        if (woken != WAIT_OBJECT_0 + 1) {
            // The service object lives on this thread's stack: never leave before the
            // dispatcher is done with it.
            WaitForSingleObject(thread, INFINITE);
            return;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

int RunService(const ServiceIdentity& identity, const ServiceCallbacks& callbacks) {
    RunningService service(identity, callbacks);
    currentService.store(&service);
    DispatcherStart start{Wide(identity.name)};
    const KernelHandle dispatcher(CreateThread(nullptr, 0, &DispatcherThread, &start, 0, nullptr));
    if (!dispatcher) {
        start.error = GetLastError();
    } else {
        RunMessageLoopUntil(dispatcher.get());
    }
    currentService.store(nullptr);
    if (start.error != NO_ERROR) {
        // Outside any service, so the program file names the source.
        ReportErrorEvent(ProgramFileName(), SystemErrorText(static_cast<int>(start.error)));
        return 1;
    }
    return 0;
}

}  // namespace

namespace {

// The program is built for the GUI subsystem, so that the setup's /install and a double click
// open no console window. Such a program inherits redirected streams (a pipe, a file) but not
// the console it was typed into: there it writes to that console once it has attached to it.
void ReachParentConsole() {
    const auto missing = [](DWORD stream) {
        const HANDLE handle = GetStdHandle(stream);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    const bool noOutput = missing(STD_OUTPUT_HANDLE);
    const bool noError = missing(STD_ERROR_HANDLE);
    if ((!noOutput && !noError) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (noOutput)
        static_cast<void>(std::freopen("CONOUT$", "w", stdout));
    if (noError)
        static_cast<void>(std::freopen("CONOUT$", "w", stderr));
}

// The programs' texts are UTF-8; a console shows its own code page (850 in a German cmd), so it
// is switched to UTF-8 while the program writes, and given back afterwards.
class Utf8Console {
  public:
    Utf8Console() : previous_(GetConsoleOutputCP()) {
        if (previous_ != 0)
            SetConsoleOutputCP(CP_UTF8);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;
    ~Utf8Console() {
        std::fflush(stdout);
        std::fflush(stderr);
        if (previous_ != 0)
            SetConsoleOutputCP(previous_);
    }

  private:
    UINT previous_;
};

}  // namespace

SwitchStyle SystemSwitchStyle() {
    return SwitchStyle::Windows;
}

int RunServiceProgram(const ServiceIdentity& identity, const ServiceCallbacks& callbacks,
                      const std::vector<std::string>& arguments) {
    ReachParentConsole();
    const Utf8Console console;
    if (callbacks.administratorCommand) {
        if (const std::optional<int> status = callbacks.administratorCommand(arguments)) {
            std::cout.flush();
            std::cerr.flush();
            return *status;
        }
    }
    const ServiceCommandLine commandLine = ParseServiceCommandLine(arguments);
    switch (commandLine.command) {
        case ServiceCommand::Install:
            return Install(identity, callbacks, commandLine.silent);
        case ServiceCommand::Uninstall:
            return Uninstall(identity, callbacks, commandLine.silent);
        case ServiceCommand::Run:
            break;
    }
    return RunService(identity, callbacks);
}

// Control requests come through the service control manager, never as signals.
void HoldControlSignals() {}
void TakeControlSignalsAsCommand() {}

std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
    // argv holds ANSI text, which loses every character outside the code page; the wide command
    // line keeps them.
    int count = 0;
    const win32::LocalMemory<LPWSTR> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    if (wide) {
        for (int i = 0; i < count; ++i) {
            arguments.push_back(Narrow(std::wstring(wide.get()[i])));
        }
    }
    return arguments;
}

}  // namespace platform
