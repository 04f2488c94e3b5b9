// A small service on the real host, for the host's own lifecycle test: it leaves a trace of what
// the host made it do in probe-trace.txt beside the program, so the test can tell whether the
// loop ran, paused, kept its counter and ended. Files beside the program steer failures:
// probe-fail-install makes the install handler fail, probe-fail-execute the loop.
#include <stdexcept>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/service_host.h"
#include "texts/service_host_words.h"

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
    const std::string folder = FolderOf(arguments.empty() ? std::string() : arguments[0]);
    const auto beside = [&folder](const char* name) { return folder + "\\" + name; };
    const auto trace = [&](const std::string& line) {
        platform::AppendToFile(beside("probe-trace.txt"), line + "\r\n");
    };

    platform::ServiceIdentity identity;
    identity.name = "QuarvisHostProbe";
    identity.displayName = "Quarvis Host Probe";
    identity.description = "Probe service of the host lifecycle test";
    identity.words = HostWords();
    platform::ServiceCallbacks callbacks;
    callbacks.execute = [&](platform::ServiceContext& context) {
        trace("execute");
        int tick = 0;
        while (!context.Terminated()) {
            trace("tick " + std::to_string(++tick));
            if (platform::FileExists(beside("probe-fail-execute"))) {
                throw std::runtime_error("Probe-Fehler im Lauf");
            }
            platform::SleepMilliseconds(500);
            context.ProcessRequests();
        }
        trace("execute returned");
    };
    callbacks.afterInstall = [&] {
        trace("afterInstall");
        if (platform::FileExists(beside("probe-fail-install"))) {
            throw std::runtime_error("Probe-Fehler bei der Installation");
        }
    };
    callbacks.afterUninstall = [&] { trace("afterUninstall"); };
    return platform::RunServiceProgram(identity, callbacks, arguments);
}
