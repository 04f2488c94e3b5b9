// QuarvisSetupHelper: what the setup program needs of the installed system and cannot do as
// the programs themselves do it with NSIS alone. It travels inside the setup and its
// uninstaller and is never installed.
//   state              exit code: the service's state as GetServiceState answers it (0 to 7)
//   stop | start       ServiceAction with the service name; exit 0 when the service ended in
//                      the wanted state, 1 otherwise
//   protect-settings   creates the settings file of the installation key when it is missing
//                      (UTF-16 with its mark), with a Subject and a Message that name the
//                      computer, the folder and the files, a weekly heartbeat mail and a minute
//                      between two change mails, and restricts it as the settings library does
//                      at every write; exit 0 when nobody else may read it afterwards, 1
//                      otherwise
//   event TEXT         writes the setup's message as an error event of the service's source
//                      and to standard error: a silent setup that stops leaves its reason where
//                      an administrator looks
// Exit code 64 for a command it does not know.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "LoadFunctions.h"
#include "QuarvisServiceUnit.h"
#include "base/unicode.h"
#include "platform/eventlog.h"
#include "platform/files.h"
#include "platform/printable.h"
#include "platform/service_host.h"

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
        // UTF-16 with its mark: the one Unicode form that the Windows profile functions read,
        // and write back, as such, and that Notepad keeps when an administrator saves it.
        platform::WriteFileAtomic(IniFileName,
                                  std::string(base::ByteOrderMark(base::MarkedEncoding::Utf16Le)));
        WriteSetting(Setting::Subject, DefaultSubject);
        WriteSetting(Setting::Message, DefaultMessage);
        WriteSetting(Setting::Heartbeat, DefaultHeartbeat);
        WriteSetting(Setting::MailGap, DefaultMailGap);
    }
    platform::RestrictToOwner(IniFileName);
    return platform::IsReadableByOthers(IniFileName) ? ExitFailed : 0;
}

int ReportSetupFailure(const std::string& message) {
    std::fprintf(stderr, "%s\n", platform::PrintableText(message).c_str());
    platform::ReportErrorEvent(ServiceName, message);
    return 0;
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
    // The wide command line: the message's umlauts would not survive the ANSI argv.
    const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
    if (arguments.size() == 3 && arguments[1] == "event")
        return ReportSetupFailure(arguments[2]);
    if (arguments.size() != 2) {
        std::fprintf(stderr, "QuarvisSetupHelper state|stop|start|protect-settings|event TEXT\n");
        return ExitUsage;
    }
    try {
        return Run(arguments[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return ExitFailed;
    }
}
