// Hosting the one service of a program: the Windows service control manager on Win32, a
// foreground daemon driven by signals on POSIX. The host only starts, stops, pauses and reports;
// the work is the execute callback.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/change_watch.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace platform {

// What the service host attempted when the system refused it.
enum class ServiceHostAttempt {
    FindProgram,       // Win32: the running program's path for the service manager
    RegisterService,   // Win32: CreateService
    RemoveService,     // Win32: OpenService / DeleteService
    CreateWakeEvent,   // Win32: the event that wakes the loop
    SetRecovery,       // Win32: the service's recovery settings (service_control.h)
    CreateSignalPipe,  // POSIX: the pipe the control signals are handed through
    CatchSignals,      // POSIX: sigaction for a control signal
    RemoveUnitFile,    // POSIX: the unit file of an uninstall (subject: its path)
};

// A refusal of the system to the service host: the attempt, the system's code and text, and
// for RemoveUnitFile the file as the subject.
class ServiceHostError : public SystemError {
  public:
    ServiceHostError(ServiceHostAttempt attempt, Facts facts);
    ServiceHostAttempt Attempt() const { return attempt_; }

  private:
    ServiceHostAttempt attempt_;
};

// What the service manager does when the service fails. On Windows "/install" sets it as the
// service's recovery (restart after restartDelaySeconds on every failure, the failure count
// reset after resetPeriodSeconds, and restartOnErrorStop applies it also when the service stops
// by itself with an error exit code). On POSIX the unit file carries the same policy.
struct ServiceRecovery {
    std::uint32_t restartDelaySeconds = 0;
    std::uint32_t resetPeriodSeconds = 0;
    bool restartOnErrorStop = false;
};

// What the host tells a person (standard error, the event log, Win32's message boxes), in the
// program's words: the host fills the gaps, %1, %2, ... as each sentence lists them.
struct ServiceHostWords {
    std::string installFailed;    // %1 the display name, %2 the error (sayError)
    std::string uninstallFailed;  // %1 the display name, %2 the error (sayError)
    std::string installed;
    std::string uninstalled;
    std::string executeFailed;       // %1 the error that ended the service's work (sayError)
    std::string unknownError;        // the error of an exception that is no std::exception
    std::string errorCaption;        // Win32: the message box of a failure
    std::string informationCaption;  // Win32: the message box of a success
    // The text of an error that reaches a person; empty: the error's what().
    std::function<std::string(const std::exception&)> sayError;
};

struct ServiceIdentity {
    std::string name;         // for the service manager (POSIX: <name>.service) and the event log
    std::string displayName;  // what the service list and the install messages show
    std::string description;  // registry "Description" text
    ServiceHostWords words;

    // Windows: the recovery that "/install" sets.
    ServiceRecovery recovery;
    // POSIX: "/install" writes unitText() to unitFolder/<name>.service. The text is asked for only
    // then, so a program path that no unit can hold fails the installation, not every start.
    std::string unitFolder;
    std::function<std::string()> unitText;
    // POSIX: the daemon's own account. Started by root, the daemon and the administrator's
    // commands become this account (see DropRootTo) before they touch a file, so that what they
    // write stays writable for the service. Empty, or an account that does not exist: they keep
    // running as started.
    std::string daemonAccount;
};

// What the monitoring loop sees of its host.
class ServiceContext {
  public:
    virtual ~ServiceContext() = default;
    // True once a stop or shutdown has been asked for.
    virtual bool Terminated() const = 0;
    // Carries out the control requests waiting for the service thread, without waiting for new
    // ones, in the order in which the host took them. A pause request blocks inside this call until
    // continue (or stop) arrives.
    virtual void ProcessRequests() = 0;
    // True as soon as a stop or shutdown has arrived, before ProcessRequests has carried it out.
    // Consumes nothing; safe to ask from inside a check (the mail dialogue asks while it waits).
    virtual bool StopRequested() const { return Terminated(); }
    // True once for every request, carried out by ProcessRequests, to read again the settings
    // that are read at start (SIGHUP on POSIX; the Windows service has no such control).
    virtual bool TakeReloadRequest() { return false; }
    // After a stop has arrived: the service needs up to this much longer before it ends (it waits
    // for an answer that must not be cut off). Win32 reports it to the service manager as the
    // stop's wait hint; elsewhere nobody is told.
    virtual void ReportStopWait(int /*milliseconds*/) {}

    enum class WakeReason { TimedOut, Request, Signalled };
    // Sleeps up to the given time, and returns early when a control request arrives (carried
    // out by the next ProcessRequests) or when signal (a ChangeWatch's handle, say) is
    // signalled; a request wins when both are there. A host without such a wait sleeps the
    // whole time.
    virtual WakeReason WaitForRequestOr(WaitHandle /*signal*/, std::uint32_t milliseconds) {
        SleepMilliseconds(milliseconds);
        return WakeReason::TimedOut;
    }
    // True once after ProcessRequests has carried out a continue that ended a pause.
    virtual bool TakeResumed() { return false; }

    // Set by the loop, asked by a host whose ProcessRequests waits out a pause (POSIX): called
    // when the pause begins and then every pausedTickMilliseconds (0: only then), on the service
    // thread, so that the loop can say that it is paused and still alive. The Windows service
    // manager knows of the pause itself.
    std::function<void()> whilePaused;
    std::uint32_t pausedTickMilliseconds = 0;
};

struct ServiceCallbacks {
    std::function<void(ServiceContext&)> execute;  // the loop; errors end the service
    std::function<void()> afterInstall;            // may throw: the install is undone
    std::function<void()> afterUninstall;

    // Asked first with the whole command line. A value is the exit status of a command that the
    // layer above recognised and ran; nullopt leaves the command line to the host.
    std::function<std::optional<int>(const std::vector<std::string>& arguments)>
        administratorCommand;
};

// Parses the command line (INSTALL / UNINSTALL / SILENT after "/" or "-", any case; after
// administratorCommand has declined it) and runs the program: install, uninstall, or host the
// service until it stops. Returns the exit code.
int RunServiceProgram(const ServiceIdentity& identity, const ServiceCallbacks& callbacks,
                      const std::vector<std::string>& arguments);

// POSIX: the first call of a service program's main. Until the daemon's handlers are in place, and
// again from the moment they are gone, a control signal (SIGHUP, SIGUSR1, SIGUSR2, SIGTERM,
// SIGINT) waits blocked instead of ending the process by its default action: the daemon takes
// what arrived early once it runs, and exits with its own status however late one comes.
// Windows: nothing to do.
void HoldControlSignals();
// POSIX: for a run that is a command, not the daemon (--once, --test-mail, install, ...): SIGHUP,
// SIGUSR1 and SIGUSR2 are ignored, SIGTERM and SIGINT end it as they end any command line tool.
// Windows: nothing to do.
void TakeControlSignalsAsCommand();

// Program arguments as UTF-8 (Win32: from GetCommandLineW, so non-ANSI text survives).
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform
