/*
 * Drives the service program's entry point, RunServiceProgram, the way main does, in a fixture
 * that sends the unit folder into the throwaway installation. It then checks what install and
 * uninstall leave behind in the unit file and the registry file, and how the daemon loop reacts to
 * errors and signals. Run wires the install, uninstall and execute callbacks to one service object
 * and captures stderr, so each test sees the exit code and the printed text together. A test that
 * calls Run more than once works on one installation, so an uninstall finds what an earlier
 * install in the same test made.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "QuarvisServiceUnit.h"
#include "ServiceFixture.h"
#include "ServicePolicy.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/service_command_line.h"
#include "platform/service_host.h"

namespace {

using platform::RegistryRoot;
using platform::ServiceCommand;

// Both keys are looked up in the fixture's registry file; install creates the event source key and
// uninstall removes it.
const std::string EventSourceKey =
    "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\ServiceQuarvis";
const std::string ServiceKey = "SYSTEM\\CurrentControlSet\\Services\\ServiceQuarvis";

class ServiceInstallTest : public ServiceFixture {
  protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // Points the unit folder at the installation's own units folder and makes that folder, so
        // that install writes Unit() there.
        setenv("QUARVIS_SYSTEMD_DIR", (root / "units").c_str(), 1);
        std::filesystem::create_directories(root / "units");
    }
    void TearDown() override {
        // Unset before the base teardown so that no later test inherits the redirected unit
        // folder.
        unsetenv("QUARVIS_SYSTEMD_DIR");
        ServiceFixture::TearDown();
    }
    std::filesystem::path Unit() const { return root / "units" / "ServiceQuarvis.service"; }

    // Runs the program as main does, with the given switches; returns exit code and stderr.
    std::pair<int, std::string> Run(const std::vector<std::string>& switches) {
        // The program name goes first because the parser never takes the first argument as a
        // switch.
        std::vector<std::string> arguments{"QuarvisService"};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        platform::ServiceCallbacks callbacks;
        callbacks.execute = [this](platform::ServiceContext& context) {
            service.ServiceExecute(context);
        };
        // With failInstall set, the hook throws before the service's own after-install step, and
        // its message becomes part of the printed error.
        callbacks.afterInstall = [this] {
            if (failInstall) {
                throw std::runtime_error("Zugriff verweigert");
            }
            service.ServiceAfterInstall();
        };
        callbacks.afterUninstall = [this] { service.ServiceAfterUninstall(); };
        // Capturing starts before the call and is collected right after it, so the captured text
        // belongs to exactly one program run.
        testing::internal::CaptureStderr();
        const int code =
            platform::RunServiceProgram(QuarvisServiceIdentity(), callbacks, arguments);
        return {code, testing::internal::GetCapturedStderr()};
    }

    TServiceQuarvis service;
    bool failInstall = false;
};

struct SwitchCase {
    std::vector<std::string> arguments;
    ServiceCommand command;
    bool silent;
};

// Only a single slash or hyphen starts a switch, and names match whole and in any case. Of install
// and uninstall the later one wins, so "/uninstall -install" gives Install, and /silent alone
// still runs the service.
TEST(ServiceCommandLineTest, RecognisesSwitchesAfterSlashOrHyphenInAnyCase) {
    const SwitchCase cases[] = {
        {{"prog"}, ServiceCommand::Run, false},
        {{"prog", "/install"}, ServiceCommand::Install, false},
        {{"prog", "-INSTALL"}, ServiceCommand::Install, false},
        {{"prog", "-Uninstall", "/silent"}, ServiceCommand::Uninstall, true},
        {{"prog", "/uninstall", "-install"}, ServiceCommand::Install, false},
        {{"prog", "/SILENT"}, ServiceCommand::Run, true},
        {{"prog", "install"}, ServiceCommand::Run, false},
        {{"prog", "--install"}, ServiceCommand::Run, false},
        {{"prog", "/installer"}, ServiceCommand::Run, false},
        {{"/install"}, ServiceCommand::Run, false},  // the program path is no switch
        {{}, ServiceCommand::Run, false},
    };
    for (const SwitchCase& c : cases) {
        const auto parsed = platform::ParseServiceCommandLine(c.arguments);
        EXPECT_EQ(parsed.command, c.command) << testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.silent, c.silent) << testing::PrintToString(c.arguments);
    }
}

TEST_F(ServiceInstallTest, InstallWritesUnitAndEventSourceAndReportsSuccess) {
    const auto [code, output] = Run({"/install"});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "Service erfolgreich installiert\n");
    // The file must equal SystemdUnitText for the running program and the fixture's registry file,
    // so the unit starts the test binary itself.
    const std::string unit = ReadText(Unit());
    // The packaged unit, least privilege included, for the program where it lies.
    EXPECT_EQ(unit, SystemdUnitText(platform::ProgramPath(), registry.string()));
    EXPECT_NE(unit.find("\nUser=quarvis\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("Environment=\"QUARVIS_HKLM=" + registry.string() + "\"\n"),
              std::string::npos);

    auto key = platform::RegistryKey::Open(RegistryRoot::LocalMachine, EventSourceKey);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->ReadString("EventMessageFile"), platform::ProgramPath());
    // The registry lives in a text file here, so the value type is checked in its written form.
    EXPECT_NE(ReadText(registry).find("\"TypesSupported\"=dword:00000007"), std::string::npos);
    // No service key (nothing made one here): no description either.
    EXPECT_FALSE(platform::RegistryKeyExists(RegistryRoot::LocalMachine, ServiceKey));
}

TEST_F(ServiceInstallTest, DescriptionGoesIntoAnExistingServiceKey) {
    // Made first so that ServiceAfterInstall finds a key for the description; the hook is called
    // directly, without Run.
    platform::WritableRegistryKey::OpenOrCreate(RegistryRoot::LocalMachine, ServiceKey);
    service.ServiceAfterInstall();
    auto key = platform::RegistryKey::Open(RegistryRoot::LocalMachine, ServiceKey);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->ReadString("Description"),
              "www.brevon.de | Dieser Dienst \xC3\xBC"
              "berwacht den Quarant\xC3\xA4ne-Ornder des "
              "Virenscanners und benachrichtigt Sie bei Ver\xC3\xA4nderungen per Mail");
}

TEST_F(ServiceInstallTest, SilentSuppressesOnlyTheSuccessText) {
    // With the silent switch, a successful install and a successful uninstall print nothing at
    // all.
    EXPECT_EQ(Run({"-INSTALL", "-silent"}), std::make_pair(0, std::string()));
    EXPECT_EQ(Run({"/uninstall", "/SILENT"}), std::make_pair(0, std::string()));
    // The line before already removed the service, so this uninstall fails, and silent does not
    // turn that into exit code 0.
    EXPECT_EQ(Run({"/uninstall", "/silent"}).first, 1);
}

TEST_F(ServiceInstallTest, FailingInstallHandlerLeavesNoUnitBehind) {
    failInstall = true;
    // Silent is given, yet the failure text still appears: only the success text is suppressed.
    const auto [code, output] = Run({"/install", "/silent"});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(output,
              "Service \"Quarvis Service\" konnte nicht installiert werden; Fehler: \"Zugriff "
              "verweigert\"\n");
    // The unit written before the hook threw must not survive the failed install.
    EXPECT_FALSE(std::filesystem::exists(Unit()));
}

TEST_F(ServiceInstallTest, UninstallRemovesUnitAndEventSource) {
    ASSERT_EQ(Run({"/install"}).first, 0);
    const auto [code, output] = Run({"/uninstall"});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "Service erfolgreich deinstalliert\n");
    EXPECT_FALSE(std::filesystem::exists(Unit()));
    EXPECT_FALSE(platform::RegistryKeyExists(RegistryRoot::LocalMachine, EventSourceKey));
}

TEST_F(ServiceInstallTest, UninstallOfMissingServiceFails) {
    const auto [code, output] = Run({"/uninstall"});
    EXPECT_EQ(code, 1);
    // Only the beginning is fixed, because the system's reason that follows the quote varies.
    EXPECT_EQ(output.rfind(
                  "Service \"Quarvis Service\" konnte nicht deinstalliert werden; Fehler: \"", 0),
              0u)
        << output;
}

// ExecStart quotes a path with blanks and escapes quotes and backslashes with a backslash. It
// doubles percent signs, and it doubles dollar signs only on ExecStart: the Environment line in
// the third case keeps a single $HOME.
TEST(SystemdUnitTextTest, FillsInProgramAndEnvironmentAsSystemdParsesThem) {
    const struct {
        std::string program;
        std::string registry;
        std::string execStart;    // the whole line
        std::string environment;  // the whole line, or empty when there is none
    } cases[] = {
        // A plain path stays bare, as in the package's unit.
        {"/usr/sbin/QuarvisService", "", "ExecStart=/usr/sbin/QuarvisService\n", ""},
        {"/opt/q v/Quarvis", "/etc/q.reg", "ExecStart=\"/opt/q v/Quarvis\"\n",
         "Environment=\"QUARVIS_HKLM=/etc/q.reg\"\n"},
        {"/opt/a \"b\" 100% $HOME\\x", "/r/a \"b\" 100% $HOME\\x.reg",
         "ExecStart=\"/opt/a \\\"b\\\" 100%% $$HOME\\\\x\"\n",
         "Environment=\"QUARVIS_HKLM=/r/a \\\"b\\\" 100%% $HOME\\\\x.reg\"\n"},
    };
    for (const auto& c : cases) {
        const std::string unit = SystemdUnitText(c.program, c.registry);
        EXPECT_NE(unit.find("\n" + c.execStart), std::string::npos) << unit;
        if (c.environment.empty()) {
            EXPECT_EQ(unit.find("Environment="), std::string::npos) << unit;
        } else {
            EXPECT_NE(unit.find("\n" + c.environment), std::string::npos) << unit;
        }
        // Both template placeholders must be replaced in every case, also when no environment line
        // is written.
        EXPECT_EQ(unit.find("@PROGRAM@"), std::string::npos) << unit;
        EXPECT_EQ(unit.find("@ENVIRONMENT@"), std::string::npos) << unit;
    }
    // A line break in either value would start a further directive, so both inputs are refused
    // with runtime_error.
    EXPECT_THROW(SystemdUnitText("/opt/a\nExecStartPre=/bin/sh", ""), std::runtime_error);
    EXPECT_THROW(SystemdUnitText("/opt/q", "/r\n.reg"), std::runtime_error);
}

// The daemon itself: stop and pause arrive as signals, errors become an event and exit code 1.
class DaemonTest : public ServiceInstallTest {};

TEST_F(DaemonTest, ErrorOutOfTheLoopIsReportedAndExitsWithOne) {
    // Settings replaces the whole file, so QPath is dropped here and QCheck cannot be read as an
    // integer; the error leaves the execute callback.
    Settings({{"General", "QCheck", "zehn"}});
    const auto [code, output] = Run({});
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find(
                  "Service fehlgeschlagen bei execute:'zehn' ist kein g\xC3\xBCltiger Integerwert"),
              std::string::npos)
        << output;
}

TEST_F(DaemonTest, StopSignalEndsTheLoopAfterThePassEvenWhenPauseIsPending) {
    // QPath is repeated because Settings writes exactly the given values; QCheck of 1 keeps the
    // loop going.
    Settings({{"General", "QCheck", "1"}, {"General", "QPath", Quarantine().string()}});
    int passes = 0;
    // Replaces the wait between passes, so the test steers the loop from inside it without
    // sleeping.
    service.WaitBetweenPasses = [&](std::uint32_t) {
        if (++passes == 2) {
            // Both arrive during the pause; the pause must not block a stop.
            std::raise(SIGUSR1);
            std::raise(SIGTERM);
        }
    };
    // Exit code 0 and exactly two waits show that the stop ended the loop after the second pass,
    // although a pause was pending.
    const auto [code, output] = Run({});
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(passes, 2);
}

TEST_F(DaemonTest, PauseAndContinueBetweenPassesKeepTheLoopGoing) {
    Settings({{"General", "QCheck", "1"}, {"General", "QPath", Quarantine().string()}});
    int passes = 0;
    service.WaitBetweenPasses = [&](std::uint32_t) {
        ++passes;
        if (passes == 1) {
            // Pause and continue arrive together; the loop must resume and reach a third wait,
            // where SIGINT ends it.
            std::raise(SIGUSR1);
            std::raise(SIGUSR2);
        } else if (passes == 3) {
            std::raise(SIGINT);
        }
    };
    EXPECT_EQ(Run({}).first, 0);
    EXPECT_EQ(passes, 3);
}

}  // namespace
