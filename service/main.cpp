// QuarvisService: the Windows service, or on POSIX the foreground daemon, that watches the
// quarantine folder. The host decides between install, uninstall, running the loop and the
// administrator's commands. Built twice on Windows: QuarvisService.exe for the service manager
// (GUI subsystem, no console window) and QuarvisService.com for the command line.
#include <iostream>

#include "AdminCommands.h"
#include "DaemonCommandLine.h"
#include "QuarvisServiceUnit.h"
#include "RegistryFiles.h"
#include "ServicePolicy.h"
#include "StatusCommand.h"
#include "platform/service_host.h"

int main(int argc, char** argv) {
    platform::HoldControlSignals();
    UseQuarvisRegistryFiles();
    TServiceQuarvis service;
    const platform::ServiceIdentity identity = QuarvisServiceIdentity();
    platform::ServiceCallbacks callbacks;
    callbacks.execute = [&service](platform::ServiceContext& context) {
        // Held for as long as the loop runs: a second daemon on the same installation would
        // mail every change twice.
        const platform::InstanceLock lock = LockInstallation();
        service.ServiceExecute(context);
    };
    callbacks.afterInstall = [&service] { service.ServiceAfterInstall(); };
    callbacks.afterUninstall = [&service] { service.ServiceAfterUninstall(); };
    AdministratorCommands commands;
    commands.testMail = [] { return TestMailCommand(std::cout, std::cerr); };
    commands.checkOnce = [&service] { return CheckOnceCommand(service, std::cerr); };
    commands.status = [] { return StatusCommand(std::cout, std::cerr); };
    // Run by root on Linux: the settings file is root's.
    commands.setPassword = [] { return SetPasswordCommand(std::cin, std::cout, std::cerr); };
    commands.helpText = AdministratorHelpText(platform::SystemSwitchStyle());
    commands.versionText = VersionText();
    commands.daemonAccount = identity.daemonAccount;
    callbacks.administratorCommand = [&commands](const std::vector<std::string>& arguments) {
        return RunAdministratorCommand(arguments, commands, std::cout, std::cerr);
    };
    return platform::RunServiceProgram(identity, callbacks, platform::ProgramArguments(argc, argv));
}
