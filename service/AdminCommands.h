// The Linux administrator's commands of the service program ("--test-mail", "--once") and the
// texts of "--help" and "--version". Each command runs once in the foreground and reports on
// standard output and standard error; the exit status is what scripts and cron look at.
#pragma once

#include <iosfwd>
#include <string>

class TServiceQuarvis;

std::string AdministratorHelpText();  // German
std::string VersionText();            // "QuarvisService <version of the build>"

// The settings window's test mail, sent with the stored settings as the window shows them once
// it has been filled from the settings file. Prints the server's answer as the window's box
// shows it ("... (Code: 250)"); 0 when the server accepted the mail, 1 with the error text.
int TestMailCommand(std::ostream& out, std::ostream& err);

// One check of the monitoring loop: on a change, the mail and then the new snapshot. 0 when
// nothing changed or the mail was accepted, 1 with the error text.
int CheckOnceCommand(TServiceQuarvis& service, std::ostream& err);
