// POSIX host of the service: a foreground daemon in the systemd style. Stop, pause, continue and
// reload arrive as signals (SIGTERM/SIGINT, SIGUSR1, SIGUSR2, SIGHUP). Their handler only writes
// the signal's number into a pipe (write() is async-signal-safe); the loop reads the pipe between
// two passes, so no work ever runs inside a handler, a request waits, as on Windows, until the
// current check is over (the pipe ends the loop's pause at once), and requests act in the order
// in which they arrived.
// (Standard signals do not queue, and sigtimedwait hands pending ones out lowest number first:
// "continue" then "pause" would come out as pause, continue.) A stop also sets a flag that the
// mail dialogue asks while it waits on the network, so a hanging check ends within a second.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../portable/host_words.h"
#include "base/fill.h"
#include "platform/eventlog.h"
#include "platform/files.h"
#include "platform/printable.h"
#include "platform/privileges.h"
#include "platform/service_command_line.h"
#include "platform/service_host.h"

namespace platform {
namespace {

constexpr std::array<int, 5> kControlSignals = {SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGHUP};

sigset_t ControlSignalSet() {
    sigset_t controls;
    sigemptyset(&controls);
    for (int signal : kControlSignals) {
        sigaddset(&controls, signal);
    }
    return controls;
}

// What the handler may touch: a descriptor and a flag, both set before it is installed.
volatile sig_atomic_t requestPipeInput = -1;
volatile sig_atomic_t stopArrived = 0;

extern "C" void RecordControlSignal(int signal) {
    const int savedErrno = errno;
    if (signal == SIGTERM || signal == SIGINT) {
        stopArrived = 1;
    }
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe (tens of thousands of unread signals) drops the newest; nothing to do here.
    if (::write(requestPipeInput, &number, 1) < 0) {
    }
    errno = savedErrno;
}

class SignalServiceContext : public ServiceContext {
  public:
    SignalServiceContext() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            const int code = errno;
            throw ServiceHostError(ServiceHostAttempt::CreateSignalPipe, SystemFacts(code));
        }
        pipeOutput_ = ends[0];
        pipeInput_ = ends[1];
        requestPipeInput = pipeInput_;
        stopArrived = 0;
        struct sigaction action {};
        action.sa_handler = RecordControlSignal;
        action.sa_flags = SA_RESTART;
        action.sa_mask = ControlSignalSet();
        const sigset_t controls = ControlSignalSet();
        for (int signal : kControlSignals) {
            if (::sigaction(signal, &action, nullptr) != 0) {
                const int code = errno;
                RestoreDefaults();
                throw ServiceHostError(ServiceHostAttempt::CatchSignals, SystemFacts(code));
            }
        }
        // Held since the start of main (or blocked by a caller): what arrived meanwhile is handed
        // to the handler now, in the pipe before any later request.
        pthread_sigmask(SIG_UNBLOCK, &controls, nullptr);
    }
    SignalServiceContext(const SignalServiceContext&) = delete;
    SignalServiceContext& operator=(const SignalServiceContext&) = delete;
    ~SignalServiceContext() override { RestoreDefaults(); }

    bool Terminated() const override { return terminated_; }
    bool StopRequested() const override { return terminated_ || stopArrived != 0; }

    bool TakeReloadRequest() override {
        const bool requested = reloadRequested_;
        reloadRequested_ = false;
        return requested;
    }

    WakeReason WaitForRequestOr(WaitHandle signal, std::uint32_t milliseconds) override {
        pollfd entries[2] = {{pipeOutput_, POLLIN, 0},
                             {static_cast<int>(signal.native), POLLIN, 0}};
        const int ready =
            ::poll(entries, signal.native >= 0 ? 2 : 1, static_cast<int>(milliseconds));
        if (ready == 0) {
            return WakeReason::TimedOut;
        }
        // Interrupted: a control signal's handler ran, and its number waits in the pipe.
        if (ready < 0 || entries[0].revents != 0) {
            return WakeReason::Request;
        }
        return WakeReason::Signalled;
    }

    bool TakeResumed() override {
        const bool resumed = resumed_;
        resumed_ = false;
        return resumed;
    }

    void ProcessRequests() override {
        bool paused = false;
        bool pauseTold = false;
        for (;;) {
            unsigned char number = 0;
            const ssize_t taken = ::read(pipeOutput_, &number, 1);
            if (taken == 1) {
                paused = Apply(number, paused);
                continue;
            }
            if (taken < 0 && errno == EINTR) {
                continue;
            }
            if (!paused) {
                return;  // nothing waiting
            }
            if (!pauseTold && whilePaused) {
                whilePaused();
            }
            pauseTold = true;
            pollfd entry{pipeOutput_, POLLIN, 0};
            const int tick =
                pausedTickMilliseconds > 0 ? static_cast<int>(pausedTickMilliseconds) : -1;
            if (::poll(&entry, 1, tick) == 0 && whilePaused) {
                whilePaused();
            }
        }
    }

  private:
    // Carries out one request; returns whether the service is paused afterwards.
    bool Apply(int signal, bool paused) {
        switch (signal) {
            case SIGTERM:
            case SIGINT:
                terminated_ = true;
                return false;
            case SIGUSR1:
                // A stop that is already asked for wins over a later pause.
                return !terminated_;
            case SIGUSR2:
                resumed_ = resumed_ || paused;
                return false;
            case SIGHUP:
                reloadRequested_ = true;
                return paused;
            default:
                return paused;
        }
    }

    // A signal that comes after the loop has ended must neither kill the ending daemon nor reach a
    // closed pipe: it stays blocked (and pending) until the process exits with its own status.
    void RestoreDefaults() noexcept {
        const sigset_t controls = ControlSignalSet();
        pthread_sigmask(SIG_BLOCK, &controls, nullptr);
        for (int signal : kControlSignals) {
            ::signal(signal, SIG_DFL);
        }
        requestPipeInput = -1;
        for (int* end : {&pipeOutput_, &pipeInput_}) {
            if (*end >= 0) {
                ::close(*end);
                *end = -1;
            }
        }
    }

    int pipeOutput_ = -1;
    int pipeInput_ = -1;
    bool terminated_ = false;
    bool reloadRequested_ = false;
    bool resumed_ = false;
};

// The unit's text and folder are the program's: the platform only knows where systemd looks.
std::string UnitFilePath(const ServiceIdentity& identity) {
    if (identity.unitFolder.empty() || !identity.unitText) {
        throw std::logic_error("ServiceIdentity without a systemd unit");
    }
    return identity.unitFolder + "/" + identity.name + ".service";
}

void Install(const ServiceIdentity& identity, const ServiceCallbacks& callbacks) {
    const std::string unitPath = UnitFilePath(identity);
    WriteFileAtomic(unitPath, identity.unitText());
    try {
        if (callbacks.afterInstall) {
            callbacks.afterInstall();
        }
    } catch (...) {
        // A failed install leaves no service behind.
        RemoveFile(unitPath);
        throw;
    }
}

void Uninstall(const ServiceIdentity& identity, const ServiceCallbacks& callbacks) {
    const std::string unitPath = UnitFilePath(identity);
    if (!FileExists(unitPath)) {
        throw ServiceHostError(ServiceHostAttempt::RemoveUnitFile, SystemFacts(ENOENT, unitPath));
    }
    if (!RemoveFile(unitPath)) {
        const int code = errno;
        throw ServiceHostError(ServiceHostAttempt::RemoveUnitFile, SystemFacts(code, unitPath));
    }
    if (callbacks.afterUninstall) {
        callbacks.afterUninstall();
    }
}

// Install and uninstall report like their message boxes on Windows: the outcome on standard
// error, the failure always, the success unless SILENT.
int RunRegistration(const ServiceIdentity& identity, const ServiceCallbacks& callbacks,
                    const ServiceCommandLine& commandLine) {
    const bool install = commandLine.command == ServiceCommand::Install;
    try {
        if (install) {
            Install(identity, callbacks);
        } else {
            Uninstall(identity, callbacks);
        }
    } catch (...) {
        const std::string error =
            PrintableText(HostErrorText(identity.words, std::current_exception()));
        std::cerr << base::Fill(
                         install ? identity.words.installFailed : identity.words.uninstallFailed,
                         {identity.displayName, error})
                  << std::endl;
        return 1;
    }
    if (!commandLine.silent) {
        std::cerr << (install ? identity.words.installed : identity.words.uninstalled) << std::endl;
    }
    return 0;
}

int RunService(const ServiceIdentity& identity, const ServiceCallbacks& callbacks) {
    try {
        DropRootTo(identity.daemonAccount);
        SignalServiceContext context;
        callbacks.execute(context);
        return 0;
    } catch (...) {
        ReportErrorEvent(identity.name,
                         ExecuteFailedText(identity.words, std::current_exception()));
        return 1;
    }
}

}  // namespace

void HoldControlSignals() {
    const sigset_t controls = ControlSignalSet();
    pthread_sigmask(SIG_BLOCK, &controls, nullptr);
}

void TakeControlSignalsAsCommand() {
    for (int signal : kControlSignals) {
        ::signal(signal, signal == SIGTERM || signal == SIGINT ? SIG_DFL : SIG_IGN);
    }
    const sigset_t controls = ControlSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &controls, nullptr);
}

SwitchStyle SystemSwitchStyle() {
    return SwitchStyle::Posix;
}

int RunServiceProgram(const ServiceIdentity& identity, const ServiceCallbacks& callbacks,
                      const std::vector<std::string>& arguments) {
    if (callbacks.administratorCommand) {
        if (const std::optional<int> status = callbacks.administratorCommand(arguments)) {
            return *status;
        }
    }
    const ServiceCommandLine commandLine = ParseServiceCommandLine(arguments);
    if (commandLine.command == ServiceCommand::Run) {
        return RunService(identity, callbacks);
    }
    TakeControlSignalsAsCommand();
    return RunRegistration(identity, callbacks, commandLine);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace platform
