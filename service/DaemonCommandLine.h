// The administrator's switches of the service program ("--test-mail", "--once", "--status",
// "--help", "--version"; on Windows also "/test-mail", "/once", "/status", "/?", "/version")
// beside the registration switches, and what they do. The host asks for them before anything
// else.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/service_command_line.h"

enum class AdministratorCommand {
    None,
    TestMail,     // "--test-mail"
    CheckOnce,    // "--once"
    Status,       // "--status"
    SetPassword,  // "--set-password"
    Help,         // "--help"
    Version,      // "--version"
    UsageError,   // an unknown switch, or two commands at once
};

struct DaemonCommandLine {
    platform::ServiceCommandLine service;  // used when administrator is None
    AdministratorCommand administrator = AdministratorCommand::None;
    std::string usageError;  // with UsageError: what was wrong, in German
};

// "--test-mail", "--once", "--help" and "--version" are taken exactly so, lower case: the Linux
// way. Windows takes them also as its own switches are written: "/test-mail", "-ONCE", "/?"
// (platform::SwitchStyle). The program takes no other arguments, so anything else is a usage
// error rather than ignored: a mistyped "--test-mial" must not start a second daemon. "--help"
// wins over everything, an unknown switch over the rest, then "--version"; otherwise at most one
// command may be given (INSTALL still wins over UNINSTALL). arguments: the program path first.
DaemonCommandLine ParseDaemonCommandLine(const std::vector<std::string>& arguments,
                                         platform::SwitchStyle style);

struct AdministratorCommands {
    // Each returns the exit status; left empty, its switch counts as unknown.
    std::function<int()> testMail;
    std::function<int()> checkOnce;
    std::function<int()> status;
    std::function<int()> setPassword;
    std::string helpText;       // "--help": standard output; after a usage error, standard error
    std::string versionText;    // "--version"
    std::string daemonAccount;  // the two commands run as the daemon's account when started by root
};

// Runs the administrator's command that the command line names and returns its exit status (2
// for a usage error); nullopt when it names none (run, install or uninstall the service).
std::optional<int> RunAdministratorCommand(const std::vector<std::string>& arguments,
                                           const AdministratorCommands& commands, std::ostream& out,
                                           std::ostream& err);
