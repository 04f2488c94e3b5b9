// QuarvisSetupHelper: what the setup program needs of the installed system and cannot do as
// the programs themselves do it with NSIS alone. It travels inside the setup and its
// uninstaller and is never installed.
//   state              exit code: the service's state as GetServiceState answers it (0 to 7)
//   stop | start       ServiceAction with the service name; exit 0 when the service ended in
//                      the wanted state, 1 otherwise
//   protect-settings   creates the settings file of the installation key when it is missing and
//                      restricts it as the settings library does at every write; exit 0 when
//                      nobody else may read it afterwards, 1 otherwise
// Exit code 64 for a command it does not know.
#include <cstdio>
#include <exception>
#include <string>

#include "LoadFunctions.h"
#include "QuarvisServiceUnit.h"
#include "platform/files.h"

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 64;

int ProtectSettings() {
    ReadInstallPaths();
    if (IniFileName.empty())
        return ExitFailed;  // no installation key: nothing to protect yet
    const std::size_t separator = IniFileName.find_last_of("\\/");
    if (separator != std::string::npos && separator > 0)
        platform::CreateDirectories(IniFileName.substr(0, separator));
    // Empty is a valid settings file: every reader applies its defaults.
    if (!platform::FileExists(IniFileName))
        platform::AppendToFile(IniFileName, std::string());
    platform::RestrictToOwner(IniFileName);
    return platform::IsReadableByOthers(IniFileName) ? ExitFailed : 0;
}

int Run(const std::string& command) {
    if (command == "state")
        return static_cast<int>(GetServiceState(ServiceName));
    if (command == "stop" || command == "start")
        return ServiceAction(ServiceName, command == "stop" ? "STOP" : "START") ? 0 : ExitFailed;
    if (command == "protect-settings")
        return ProtectSettings();
    return ExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "QuarvisSetupHelper state|stop|start|protect-settings\n");
        return ExitUsage;
    }
    try {
        return Run(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return ExitFailed;
    }
}
