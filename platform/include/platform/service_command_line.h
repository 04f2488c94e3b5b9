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

// The POSIX daemon's administrator's switches, beside the registration switches above.
enum class AdministratorCommand {
    None,
    TestMail,    // "--test-mail"
    CheckOnce,   // "--once"
    Help,        // "--help"
    Version,     // "--version"
    UsageError,  // an unknown switch, or two commands at once
};

struct DaemonCommandLine {
    ServiceCommandLine service;  // used when administrator is None
    AdministratorCommand administrator = AdministratorCommand::None;
    std::string usageError;  // with UsageError: what was wrong, in German
};

// The command line of the POSIX daemon: the switches above, and "--test-mail", "--once",
// "--help" and "--version" (exactly so, lower case: the Linux way). The program takes no other
// arguments, so anything else is a usage error rather than ignored: a mistyped "--test-mial"
// must not start a second daemon. "--help" wins over everything, an unknown switch over the
// rest, then "--version"; otherwise at most one command may be given (INSTALL still wins over
// UNINSTALL).
inline DaemonCommandLine ParseDaemonCommandLine(const std::vector<std::string>& arguments) {
    struct LongSwitch {
        const char* name;
        AdministratorCommand command;
    };
    static const LongSwitch longSwitches[] = {
        {"--test-mail", AdministratorCommand::TestMail},
        {"--once", AdministratorCommand::CheckOnce},
        {"--help", AdministratorCommand::Help},
        {"--version", AdministratorCommand::Version},
    };
    DaemonCommandLine result;
    result.service = ParseServiceCommandLine(arguments);
    bool help = false;
    bool version = false;
    int commands = result.service.command == ServiceCommand::Run ? 0 : 1;
    std::string unknown;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto known = std::find_if(std::begin(longSwitches), std::end(longSwitches),
                                        [&](const LongSwitch& s) { return argument == s.name; });
        if (known == std::end(longSwitches)) {
            const bool registration = IsCommandLineSwitch(argument, "INSTALL") ||
                                      IsCommandLineSwitch(argument, "UNINSTALL") ||
                                      IsCommandLineSwitch(argument, "SILENT");
            if (!registration && unknown.empty()) {
                unknown = argument;
            }
        } else if (known->command == AdministratorCommand::Help) {
            help = true;
        } else if (known->command == AdministratorCommand::Version) {
            version = true;
        } else if (result.administrator != known->command) {
            result.administrator = known->command;
            ++commands;
        }
    }
    if (help) {
        result.administrator = AdministratorCommand::Help;
    } else if (!unknown.empty()) {
        result.administrator = AdministratorCommand::UsageError;
        result.usageError = "Unbekannter Schalter: " + unknown;
    } else if (version) {
        result.administrator = AdministratorCommand::Version;
    } else if (commands > 1) {
        result.administrator = AdministratorCommand::UsageError;
        result.usageError = "Nur ein Befehl auf einmal";
    }
    return result;
}

}  // namespace platform
