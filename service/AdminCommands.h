// The administrator's commands of the service program ("--test-mail", "--once",
// "--set-password"; on Windows also "/test-mail", ...) and the texts of "--help" and "--version".
// Each command runs once in the foreground and reports on standard output and standard error; the
// exit status is what scripts and cron look at.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>

#include "platform/instance_lock.h"
#include "platform/service_command_line.h"

class TServiceQuarvis;

std::string AdministratorHelpText(platform::SwitchStyle style);  // German
std::string VersionText();  // "QuarvisService <version of the build>"

// Another process (the daemon, or "--once") already watches this installation.
class InstallationInUse : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The lock that keeps a second daemon, or "--once" beside one, from mailing every change twice:
// on the file "<Database>.lock" beside the snapshot, held until the object goes (the system
// drops it when the process ends, however). Checks the installation first (CheckInstallation);
// throws InstallationInUse while another process holds the lock.
platform::InstanceLock LockInstallation();

// The settings window's test mail, sent with the stored settings as the window shows them once
// it has been filled from the settings file. Prints the server's answer as the window's box
// shows it ("... (Code: 250)"); 0 when the server accepted the mail, 1 with the error text.
int TestMailCommand(std::ostream& out, std::ostream& err);

// One check of the monitoring loop, under the installation's lock: on a change, the mail and
// then the new snapshot. 0 when nothing changed or the mail was accepted, 1 with the error text;
// 3 when the check was done but the watched folder or a subfolder could not be read; 4 when
// another process holds the lock (nothing checked).
int CheckOnceCommand(TServiceQuarvis& service, std::ostream& err);

// Reads the mail server's password as one line from in and stores it protected, as the settings
// window does with its box checked (DPAPI on Windows, scrambled on POSIX), for scripts that set
// up many servers: a protected password cannot be copied from one machine to another. An empty
// line changes nothing (1). Never shows the password.
int SetPasswordCommand(std::istream& in, std::ostream& out, std::ostream& err);
