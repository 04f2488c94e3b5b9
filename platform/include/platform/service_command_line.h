// The service program's command-line switches, shared by the Win32 and the POSIX host.
// A switch is "/" or "-" followed by its name in any case, anywhere on the command line; the
// whole argument must be the switch ("-installx" is none). INSTALL wins over UNINSTALL; SILENT
// only suppresses the success message of either.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace platform {

enum class ServiceCommand { Run, Install, Uninstall };

struct ServiceCommandLine {
    ServiceCommand command = ServiceCommand::Run;
    bool silent = false;
};

inline bool IsCommandLineSwitch(const std::string& argument, const std::string& name) {
    if (argument.size() != name.size() + 1 || (argument[0] != '/' && argument[0] != '-')) {
        return false;
    }
    return std::equal(name.begin(), name.end(), argument.begin() + 1, [](char want, char got) {
        return std::toupper(static_cast<unsigned char>(want)) ==
               std::toupper(static_cast<unsigned char>(got));
    });
}

// How the administrator's commands of the service program are written on this system. POSIX:
// "--name" exactly, the Linux way. Windows: the same, or "/name" and "-name" in any case as the
// registration switches, and "/?" for help. Each host defines it.
enum class SwitchStyle { Posix, Windows };
SwitchStyle SystemSwitchStyle();

// arguments as ProgramArguments returns them: the program path first, which is never a switch.
inline ServiceCommandLine ParseServiceCommandLine(const std::vector<std::string>& arguments) {
    auto given = [&arguments](const std::string& name) {
        return std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                           [&name](const std::string& a) { return IsCommandLineSwitch(a, name); });
    };
    ServiceCommandLine result;
    if (given("INSTALL")) {
        result.command = ServiceCommand::Install;
    } else if (given("UNINSTALL")) {
        result.command = ServiceCommand::Uninstall;
    }
    result.silent = given("SILENT");
    return result;
}

}  // namespace platform
