// The administrator's switches as each system writes them: the Linux way on both, the Windows
// way ("/once", "-TEST-MAIL", "/?") only where Windows is the style.
#include "DaemonCommandLine.h"

#include <gtest/gtest.h>

namespace {

using platform::SwitchStyle;

// One argument after the program name, the style it is read in, and the command it must give.
struct SwitchCase {
    const char* argument;
    SwitchStyle style;
    AdministratorCommand expected;
};

// In the Windows style a switch may begin with a slash, one dash or two, and letter case does not
// matter in these rows; the POSIX style rejects those forms.
const SwitchCase SwitchCases[] = {
    {"--test-mail", SwitchStyle::Posix, AdministratorCommand::TestMail},
    {"--test-mail", SwitchStyle::Windows, AdministratorCommand::TestMail},
    {"/test-mail", SwitchStyle::Windows, AdministratorCommand::TestMail},
    {"-TEST-MAIL", SwitchStyle::Windows, AdministratorCommand::TestMail},
    {"--Test-Mail", SwitchStyle::Windows, AdministratorCommand::TestMail},
    {"/ONCE", SwitchStyle::Windows, AdministratorCommand::CheckOnce},
    {"--set-password", SwitchStyle::Posix, AdministratorCommand::SetPassword},
    {"/set-password", SwitchStyle::Windows, AdministratorCommand::SetPassword},
    {"/?", SwitchStyle::Windows, AdministratorCommand::Help},
    {"-?", SwitchStyle::Windows, AdministratorCommand::Help},
    {"/help", SwitchStyle::Windows, AdministratorCommand::Help},
    {"/Version", SwitchStyle::Windows, AdministratorCommand::Version},
    // The Linux way stays strict: what is no switch of it is a usage error.
    {"/test-mail", SwitchStyle::Posix, AdministratorCommand::UsageError},
    {"--TEST-MAIL", SwitchStyle::Posix, AdministratorCommand::UsageError},
    {"/?", SwitchStyle::Posix, AdministratorCommand::UsageError},
    // Neither way takes a near miss.
    {"/test-mial", SwitchStyle::Windows, AdministratorCommand::UsageError},
    {"/oncex", SwitchStyle::Windows, AdministratorCommand::UsageError},
    {"?", SwitchStyle::Windows, AdministratorCommand::UsageError},
    // The registration switches stay the host's.
    {"/install", SwitchStyle::Windows, AdministratorCommand::None},
    {"-SILENT", SwitchStyle::Posix, AdministratorCommand::None},
};

TEST(DaemonCommandLineTest, SwitchesAsEachSystemWritesThem) {
    for (const SwitchCase& c : SwitchCases) {
        // The first element stands for the program name, as in argv, so the switch under test
        // comes second.
        const DaemonCommandLine parsed =
            ParseDaemonCommandLine({"QuarvisService", c.argument}, c.style);
        // The message names the argument and its style, because the same argument appears under
        // both styles.
        EXPECT_EQ(parsed.administrator, c.expected)
            << c.argument << (c.style == SwitchStyle::Windows ? " (Windows)" : " (POSIX)");
    }
}

TEST(DaemonCommandLineTest, WindowsSwitchesCountAsOneCommandEach) {
    // Two administrator commands in one call are a usage error, and so is an administrator command
    // together with a registration switch.
    EXPECT_EQ(
        ParseDaemonCommandLine({"QuarvisService", "/once", "/test-mail"}, SwitchStyle::Windows)
            .administrator,
        AdministratorCommand::UsageError);
    EXPECT_EQ(ParseDaemonCommandLine({"QuarvisService", "/install", "/once"}, SwitchStyle::Windows)
                  .administrator,
              AdministratorCommand::UsageError);
    // Help wins over an unknown switch that follows it.
    EXPECT_EQ(ParseDaemonCommandLine({"QuarvisService", "/?", "/bogus"}, SwitchStyle::Windows)
                  .administrator,
              AdministratorCommand::Help);
}

}  // namespace
