// Service state and control through systemd's systemctl, where systemd runs. The unit of a
// service is "<name>.service". systemctl is started with a fixed argument vector (no shell), and
// a service name is checked before it gets there, so a name can never become an option or a
// second command.
#include "platform/service_control.h"

#include "platform/clock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

namespace platform {
namespace {

constexpr const char* SystemdRuntimeFolder = "/run/systemd/system";
constexpr const char* SystemctlCandidates[] = {"/usr/bin/systemctl", "/bin/systemctl"};

// Windows error codes that ControlStop reports, as the callers know them.
constexpr std::uint32_t ErrorAccessDenied = 5;
constexpr std::uint32_t ErrorServiceCannotAcceptControl = 1061;

bool PathExists(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0;
}

std::optional<std::string> SystemctlPath() {
    for (const char* candidate : SystemctlCandidates) {
        if (access(candidate, X_OK) == 0)
            return std::string(candidate);
    }
    return std::nullopt;
}

bool IsValidServiceName(const std::string& name) {
    if (name.empty() || name[0] == '-')
        return false;
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '@';
        if (!allowed)
            return false;
    }
    return true;
}

struct CommandResult {
    int exitCode = -1;
    std::string output;
};

// Runs systemctl with the arguments; standard output is collected, standard error dropped.
CommandResult RunSystemctl(const std::vector<std::string>& arguments) {
    CommandResult result;
    const auto program = SystemctlPath();
    if (!program)
        return result;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;
    std::vector<char*> argv;
    std::string programName = *program;
    argv.push_back(programName.data());
    std::vector<std::string> ownArguments = arguments;
    for (std::string& argument : ownArguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return result;
    }
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec. The service's blocked or ignored
        // control signals would be inherited through exec: systemctl gets the defaults.
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2})
            sigaction(signal, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(pipeEnds[1], STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2(devNull, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    while (true) {
        const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count > 0) {
            result.output.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// "Key=Value" lines of systemctl show.
std::map<std::string, std::string> ShowProperties(const std::string& unit) {
    const CommandResult shown =
        RunSystemctl({"show", "--property=LoadState,ActiveState,SubState", "--", unit});
    std::map<std::string, std::string> properties;
    if (shown.exitCode != 0)
        return properties;
    std::size_t start = 0;
    while (start < shown.output.size()) {
        std::size_t end = shown.output.find('\n', start);
        if (end == std::string::npos)
            end = shown.output.size();
        const std::string line = shown.output.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            properties[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return properties;
}

// systemd's ActiveState in the control manager's numbers. There is no pause in systemd; a
// paused daemon shows as running.
std::optional<std::uint32_t> StateFromActiveState(const std::string& activeState) {
    static const std::map<std::string, std::uint32_t> states = {
        {"active", ServiceRunning},          {"reloading", ServiceRunning},
        {"inactive", ServiceStopped},        {"failed", ServiceStopped},
        {"activating", ServiceStartPending}, {"deactivating", ServiceStopPending},
        {"maintenance", ServiceStopped},
    };
    const auto found = states.find(activeState);
    if (found == states.end())
        return std::nullopt;
    return found->second;
}

// A job queued with --no-block runs a moment later; until then the unit still shows its old
// state, and a caller waiting while the state is "pending" would stop waiting at once. So wait
// (briefly) until the unit has left the state it had.
void AwaitJobStart(const ServiceConnection& service, std::uint32_t stateBefore) {
    constexpr int Attempts = 40;
    constexpr std::uint32_t PauseMilliseconds = 50;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const auto state = service.QueryState();
        if (!state || *state != stateBefore)
            return;
        SleepMilliseconds(PauseMilliseconds);
    }
}

}  // namespace

struct ServiceManagerConnection::Impl {};

struct ServiceConnection::Impl {
    std::string unit;
};

std::optional<ServiceManagerConnection> ServiceManagerConnection::Connect(std::uint32_t) {
    if (!PathExists(SystemdRuntimeFolder) || !SystemctlPath())
        return std::nullopt;
    return ServiceManagerConnection(std::make_unique<Impl>());
}

ServiceManagerConnection::ServiceManagerConnection(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}
ServiceManagerConnection::ServiceManagerConnection(ServiceManagerConnection&&) noexcept = default;
ServiceManagerConnection::~ServiceManagerConnection() = default;

std::optional<ServiceConnection> ServiceConnection::Open(const ServiceManagerConnection&,
                                                         const std::string& serviceName,
                                                         std::uint32_t) {
    if (!IsValidServiceName(serviceName))
        return std::nullopt;
    const std::string unit = serviceName + ".service";
    const auto properties = ShowProperties(unit);
    const auto loadState = properties.find("LoadState");
    if (loadState == properties.end() || loadState->second == "not-found")
        return std::nullopt;
    return ServiceConnection(std::make_unique<Impl>(Impl{unit}));
}

ServiceConnection::ServiceConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ServiceConnection::ServiceConnection(ServiceConnection&&) noexcept = default;
ServiceConnection::~ServiceConnection() = default;

std::optional<std::uint32_t> ServiceConnection::QueryState() const {
    const auto properties = ShowProperties(impl_->unit);
    const auto activeState = properties.find("ActiveState");
    if (activeState == properties.end())
        return std::nullopt;
    return StateFromActiveState(activeState->second);
}

std::uint32_t ServiceConnection::ControlStop() const {
    const auto state = QueryState();
    if (!state || *state == ServiceStopped)
        return ErrorServiceNotActive;
    if (*state != ServiceRunning)
        return ErrorServiceCannotAcceptControl;
    const CommandResult stopped =
        RunSystemctl({"stop", "--no-block", "--no-ask-password", "--", impl_->unit});
    if (stopped.exitCode != 0)
        return ErrorAccessDenied;
    AwaitJobStart(*this, ServiceRunning);
    return 0;
}

bool ServiceConnection::Start() const {
    const auto state = QueryState();
    if (state && *state != ServiceStopped)
        return false;  // running or on its way: refused
    if (RunSystemctl({"start", "--no-block", "--no-ask-password", "--", impl_->unit}).exitCode != 0)
        return false;
    AwaitJobStart(*this, ServiceStopped);
    return true;
}

}  // namespace platform
