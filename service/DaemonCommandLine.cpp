/*
 * Turns the program's arguments into at most one administrator command and runs it.
 * ParseDaemonCommandLine matches each argument against the long switches through NamesSwitch, lets
 * the registration switches pass, and settles conflicts in a fixed order. RunAdministratorCommand
 * parses with the system's switch style and drops root for "--test-mail" and "--once". It then
 * hands the result to RunParsed, which calls the matching function from AdministratorCommands and
 * turns an empty one into a usage error with exit status 2.
 */
#include "DaemonCommandLine.h"

#include <algorithm>
#include <iterator>
#include <ostream>

#include "platform/files.h"
#include "platform/printable.h"
#include "platform/privileges.h"
#include "platform/service_host.h"
#include "texts/admin_words.h"
#include "texts/failure_words.h"

namespace {

// "--name" on every system; on Windows also "/name", "-name" and "--name" in any case, and "/?".
bool NamesSwitch(const std::string& argument, const std::string& longName,
                 platform::SwitchStyle style) {
    // Outside Windows an exact match is the only accepted form, so "--ONCE" is unknown there.
    if (argument == longName)
        return true;
    if (style != platform::SwitchStyle::Windows)
        return false;
    // Drops the leading "--", so "--test-mail" is compared as "test-mail".
    const std::string name = longName.substr(2);
    if (name == "help" && (argument == "/?" || argument == "-?"))
        return true;
    // The second test hands "--X" on with one dash removed, as "-X", so the doubled dash is taken
    // in the same forms as the single one.
    return platform::IsCommandLineSwitch(argument, name) ||
           (argument.starts_with("--") && platform::IsCommandLineSwitch(argument.substr(1), name));
}

}  // namespace

DaemonCommandLine ParseDaemonCommandLine(const std::vector<std::string>& arguments,
                                         platform::SwitchStyle style) {
    struct LongSwitch {
        const char* name;
        AdministratorCommand command;
    };
    static const LongSwitch longSwitches[] = {
        {"--test-mail", AdministratorCommand::TestMail},
        {"--once", AdministratorCommand::CheckOnce},
        {"--status", AdministratorCommand::Status},
        {"--set-password", AdministratorCommand::SetPassword},
        {"--help", AdministratorCommand::Help},
        {"--version", AdministratorCommand::Version},
    };
    DaemonCommandLine result;
    result.service = platform::ParseServiceCommandLine(arguments);
    bool help = false;
    bool version = false;
    // A service command other than Run, such as install or uninstall, already counts as one
    // command, so "--once" beside it makes two and a usage error.
    int commands = result.service.command == platform::ServiceCommand::Run ? 0 : 1;
    std::string unknown;
    // Starts at 1 because arguments[0] is the program path.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto known =
            std::find_if(std::begin(longSwitches), std::end(longSwitches),
                         [&](const LongSwitch& s) { return NamesSwitch(argument, s.name, style); });
        if (known == std::end(longSwitches)) {
            // The registration switches are parsed by ParseServiceCommandLine and so are not
            // unknown here.
            const bool registration = platform::IsCommandLineSwitch(argument, "INSTALL") ||
                                      platform::IsCommandLineSwitch(argument, "UNINSTALL") ||
                                      platform::IsCommandLineSwitch(argument, "SILENT");
            // Only the first unknown argument is kept and named in the error.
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
    // The order of these tests sets precedence: "--help --bogus" shows help, "--bogus --version"
    // is a usage error naming "--bogus", and "--version --once --test-mail" prints the version.
    if (help) {
        result.administrator = AdministratorCommand::Help;
    } else if (!unknown.empty()) {
        result.administrator = AdministratorCommand::UsageError;
        result.usageError = Say(AdminWords::UnknownSwitch, unknown);
    } else if (version) {
        result.administrator = AdministratorCommand::Version;
    } else if (commands > 1) {
        result.administrator = AdministratorCommand::UsageError;
        result.usageError = "Nur ein Befehl auf einmal";
    }
    return result;
}

namespace {

// A usage error exits with 2, as command-line tools do, so that a script can tell a mistyped
// call from a failed check (1).
constexpr int UsageErrorStatus = 2;

int RunParsed(const DaemonCommandLine& commandLine, const AdministratorCommands& commands,
              std::ostream& out, std::ostream& err) {
    // Copied so that a command with no function can replace it with its own message.
    std::string usageError = commandLine.usageError;
    switch (commandLine.administrator) {
        case AdministratorCommand::Help:
            out << commands.helpText << std::flush;
            return 0;
        case AdministratorCommand::Version:
            out << commands.versionText << std::endl;
            return 0;
        // An empty function means this host offers no such command, so the switch is reported as
        // unknown, as if it had been mistyped.
        case AdministratorCommand::TestMail:
            if (commands.testMail) {
                return commands.testMail();
            }
            usageError = "Unbekannter Schalter: --test-mail";
            break;
        case AdministratorCommand::CheckOnce:
            if (commands.checkOnce) {
                return commands.checkOnce();
            }
            usageError = "Unbekannter Schalter: --once";
            break;
        case AdministratorCommand::Status:
            if (commands.status) {
                return commands.status();
            }
            usageError = "Unbekannter Schalter: --status";
            break;
        case AdministratorCommand::SetPassword:
            if (commands.setPassword) {
                return commands.setPassword();
            }
            usageError = "Unbekannter Schalter: --set-password";
            break;
        // Falls to the usage error; RunAdministratorCommand returns before None arrives here.
        case AdministratorCommand::None:
        case AdministratorCommand::UsageError:
            break;
    }
    // The help text follows the error on standard error, so standard output stays empty for a
    // script.
    err << usageError << "\n\n" << commands.helpText << std::flush;
    return UsageErrorStatus;
}

}  // namespace

std::optional<int> RunAdministratorCommand(const std::vector<std::string>& arguments,
                                           const AdministratorCommands& commands, std::ostream& out,
                                           std::ostream& err) {
    const DaemonCommandLine commandLine =
        ParseDaemonCommandLine(arguments, platform::SystemSwitchStyle());
    // None means the command line is for running, installing or uninstalling the service, which
    // the caller then does itself.
    if (commandLine.administrator == AdministratorCommand::None) {
        return std::nullopt;
    }
    platform::TakeControlSignalsAsCommand();
    // Only these two run as the daemon's account; status, set-password, help and version keep the
    // caller's account.
    if (commandLine.administrator == AdministratorCommand::TestMail ||
        commandLine.administrator == AdministratorCommand::CheckOnce) {
        // Root's run must not leave a snapshot or a log behind that the daemon cannot write.
        try {
            platform::DropRootTo(commands.daemonAccount);
        } catch (const platform::SystemError& error) {
            err << platform::PrintableText(SayFailure(error)) << std::endl;
            return 1;
        }
    }
    return RunParsed(commandLine, commands, out, err);
}
