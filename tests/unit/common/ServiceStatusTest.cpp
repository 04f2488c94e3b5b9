/*
 * Checks that a service name no service manager knows, even one holding shell text, gives state 0
 * and a failed action. A failed action writes no log line without DebugEnabled. With it, each call
 * adds one line holding the action exactly as passed, so an empty action leaves an empty field.
 */
#include "ServiceStatus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "InstallFixture.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

using ServiceControlTest = InstallFixture;

// Here no service manager knows the name (no systemd, or no such unit).
TEST_F(ServiceControlTest, UnknownServiceGivesStateZeroAndFailedAction) {
    // Install() first, since writing the log without it throws InOutError.
    Install();
    EXPECT_EQ(GetServiceState("QuarvisNoSuchService"), 0u);
    EXPECT_EQ(GetServiceState("bad name; rm -rf /"), 0u);

    EXPECT_FALSE(ServiceAction("QuarvisNoSuchService", "restart"));
    EXPECT_FALSE(std::filesystem::exists(LogFileName)) << "no line without debug mode";

    DebugEnabled = true;
    EXPECT_FALSE(ServiceAction("QuarvisNoSuchService", "Stop"));
    EXPECT_FALSE(ServiceAction("QuarvisNoSuchService", ""));
    const std::vector<std::string> lines = Lines(LogText());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(
        lines[0].ends_with(" - Internal | ServiceAction: QuarvisNoSuchService - Stop - [Fail]"))
        << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" - Internal | ServiceAction: QuarvisNoSuchService -  - [Fail]"))
        << lines[1];
}

}  // namespace
