// QuarvisSetupHelper: what the setup program needs of the installed system and cannot do as
// the programs themselves do it with NSIS alone. It travels inside the setup and its
// uninstaller and is never installed.
//   state              exit code: the service's state as GetServiceState answers it (0 to 7)
//   stop | start       ServiceAction with the service name; exit 0 when the service ended in
//                      the wanted state, 1 otherwise
//   protect-settings   creates the settings file of the installation key when it is missing,
//                      with a Subject and a Message that name the computer, the folder and the
//                      files, a weekly heartbeat mail and a minute between two change mails,
//                      and restricts it as the settings library does at every write;
//                      exit 0 when nobody else may read it afterwards, 1 otherwise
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

// A first installation's mail text: an administrator of many servers sees at once which one
// wrote, which folder and which files. An existing file keeps whatever it says.
const char* const DefaultSubject = "Quarvis: Änderung in der Quarantäne";
const char* const DefaultMessage = "Auf %h hat sich der Quarantäne-Ordner %s geändert:%n%n%c";
// A new installation proves its mail path once a week, and an outbreak cannot flood the inbox
// until the provider blocks it. Existing files lack the keys and keep the old behaviour.
const char* const DefaultHeartbeat = "7d";
const char* const DefaultMailGap = "1min";

int ProtectSettings() {
    ReadInstallPaths();
    if (IniFileName.empty())
        return ExitFailed;  // no installation key: nothing to protect yet
    if (!platform::FileExists(IniFileName)) {
        WriteSetting(Setting::Subject, DefaultSubject);
        WriteSetting(Setting::Message, DefaultMessage);
        WriteSetting(Setting::Heartbeat, DefaultHeartbeat);
        WriteSetting(Setting::MailGap, DefaultMailGap);
    }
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
