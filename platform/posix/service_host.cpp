// POSIX host of the service: a foreground daemon in the systemd style. Stop, pause and continue
// arrive as signals (SIGTERM/SIGINT, SIGUSR1, SIGUSR2). They stay blocked and are collected with
// sigtimedwait between two passes of the loop, so no work ever runs inside a signal handler and
// a request waits, as on Windows, until the current pause and check are over.
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/eventlog.h"
#include "platform/files.h"
#include "platform/service_command_line.h"
#include "platform/service_host.h"

namespace platform {
namespace {

sigset_t ControlSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) {
        sigaddset(&set, signal);
    }
    return set;
}

class SignalServiceContext : public ServiceContext {
  public:
    SignalServiceContext() : controls_(ControlSignals()) {
        // Blocked before anything else can start a thread, so every thread inherits the mask
        // and the signals stay pending until ProcessRequests collects them.
        if (pthread_sigmask(SIG_BLOCK, &controls_, nullptr) != 0) {
            throw SystemError("pthread_sigmask", errno);
        }
    }

    bool Terminated() const override { return terminated_; }

    void ProcessRequests() override {
        const timespec noWait{0, 0};
        bool paused = false;
        for (;;) {
            const int signal = paused ? sigwaitinfo(&controls_, nullptr)
                                      : sigtimedwait(&controls_, nullptr, &noWait);
            if (signal < 0) {
                if (errno == EINTR || paused) {
                    continue;
                }
                return;  // nothing waiting
            }
            switch (signal) {
                case SIGTERM:
                case SIGINT:
                    terminated_ = true;
                    paused = false;
                    break;
                case SIGUSR1:
                    // A stop that is already asked for wins over a later pause.
                    paused = !terminated_;
                    break;
                case SIGUSR2:
                    paused = false;
                    break;
                default:
                    break;
            }
        }
    }

  private:
    sigset_t controls_;
    bool terminated_ = false;
};

// One argument of a unit file line, double-quoted as systemd parses it: backslash and quote are
// escaped, '%' is doubled against specifier expansion and, in command lines, '$' against
// variable expansion. A line break cannot be written into a unit at all.
std::string QuoteForUnit(const std::string& text, bool commandLine) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            throw std::runtime_error("Zeilenumbruch im Pfad kann nicht in die Unit-Datei: " + text);
        }
        if (c == '\\' || c == '"') {
            quoted += '\\';
        } else if (c == '%' || (commandLine && c == '$')) {
            quoted += c;
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string UnitFilePath(const ServiceIdentity& identity) {
    const char* folder = std::getenv("QUARVIS_SYSTEMD_DIR");
    return std::string(folder && *folder ? folder : "/etc/systemd/system") + "/" + identity.name +
           ".service";
}

std::string UnitFileText(const ServiceIdentity& identity) {
    std::string text = "# " + identity.description +
                       "\n"
                       "[Unit]\n"
                       "Description=" +
                       identity.displayName +
                       "\n"
                       "After=network-online.target\n"
                       "Wants=network-online.target\n"
                       "\n"
                       "[Service]\n"
                       "Type=simple\n"
                       "ExecStart=" +
                       QuoteForUnit(ProgramPath(), true) + "\n";
    // The daemon finds its installation through this file; an install run pointed elsewhere
    // must leave the service looking at the same place.
    if (const char* registry = std::getenv("QUARVIS_HKLM"); registry && *registry) {
        text +=
            "Environment=" + QuoteForUnit(std::string("QUARVIS_HKLM=") + registry, false) + "\n";
    }
    text +=
        "KillSignal=SIGTERM\n"
        "Restart=no\n"
        "\n"
        "[Install]\n"
        "WantedBy=multi-user.target\n";
    return text;
}

void Install(const ServiceIdentity& identity, const ServiceCallbacks& callbacks) {
    const std::string unitPath = UnitFilePath(identity);
    WriteFileAtomic(unitPath, UnitFileText(identity));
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
        throw SystemError(unitPath + ": " + SystemErrorText(ENOENT), ENOENT);
    }
    if (!RemoveFile(unitPath)) {
        const int code = errno;
        throw SystemError(unitPath + ": " + SystemErrorText(code), code);
    }
    if (callbacks.afterUninstall) {
        callbacks.afterUninstall();
    }
}

std::string ErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unbekannter Fehler";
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
        std::cerr << "Service \"" << identity.displayName << "\" konnte nicht "
                  << (install ? "installiert" : "deinstalliert") << " werden; Fehler: \""
                  << ErrorText(std::current_exception()) << "\"" << std::endl;
        return 1;
    }
    if (!commandLine.silent) {
        std::cerr << (install ? "Service erfolgreich installiert"
                              : "Service erfolgreich deinstalliert")
                  << std::endl;
    }
    return 0;
}

int RunService(const ServiceIdentity& identity, const ServiceCallbacks& callbacks) {
    try {
        SignalServiceContext context;
        callbacks.execute(context);
        return 0;
    } catch (...) {
        ReportErrorEvent(identity.name, "Service fehlgeschlagen bei execute:" +
                                            ErrorText(std::current_exception()));
        return 1;
    }
}

// The administrator's commands. A usage error exits with 2, as command-line tools do, so that a
// script can tell a mistyped call from a failed check (1).
int RunAdministratorCommand(const ServiceCallbacks& callbacks,
                            const DaemonCommandLine& commandLine) {
    constexpr int UsageErrorStatus = 2;
    std::string usageError = commandLine.usageError;
    switch (commandLine.administrator) {
        case AdministratorCommand::Help:
            std::cout << callbacks.helpText << std::flush;
            return 0;
        case AdministratorCommand::Version:
            std::cout << callbacks.versionText << std::endl;
            return 0;
        case AdministratorCommand::TestMail:
            if (callbacks.testMail) {
                return callbacks.testMail();
            }
            usageError = "Unbekannter Schalter: --test-mail";
            break;
        case AdministratorCommand::CheckOnce:
            if (callbacks.checkOnce) {
                return callbacks.checkOnce();
            }
            usageError = "Unbekannter Schalter: --once";
            break;
        case AdministratorCommand::None:
        case AdministratorCommand::UsageError:
            break;
    }
    std::cerr << usageError << "\n\n" << callbacks.helpText << std::flush;
    return UsageErrorStatus;
}

}  // namespace

int RunServiceProgram(const ServiceIdentity& identity, const ServiceCallbacks& callbacks,
                      const std::vector<std::string>& arguments) {
    const DaemonCommandLine commandLine = ParseDaemonCommandLine(arguments);
    if (commandLine.administrator != AdministratorCommand::None) {
        return RunAdministratorCommand(callbacks, commandLine);
    }
    if (commandLine.service.command == ServiceCommand::Run) {
        return RunService(identity, callbacks);
    }
    return RunRegistration(identity, callbacks, commandLine.service);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace platform
