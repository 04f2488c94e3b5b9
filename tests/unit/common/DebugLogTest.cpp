/*
 * Checks WriteLog. Each line holds the date, the time, the message and a bracketed tag, ending in
 * CR LF. Control and non-ASCII bytes of a message are written as backslash escapes. A log name
 * that is a folder or a symbolic link, or that lies under a plain file, raises InOutError naming
 * the file and the reason.
 */
#include "DebugLog.h"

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

using WriteLogTest = InstallFixture;

TEST_F(WriteLogTest, LineHoldsDateTimeMessageAndTag) {
    Install();
    // At exactly midnight the time is left out of the line; one second later it is written.
    const struct {
        platform::LocalDateTime time;
        int tag;
        const char* expected;
    } cases[] = {
        {At(13, 55, 35), TagMessage, "16.08.2011 13:55:35 - Service | Execute - [LOG-MESSAGE]"},
        {At(0, 0, 0), TagOk, "16.08.2011 - Service | Execute - [O.K.]"},
        {At(0, 0, 1), TagFail, "16.08.2011 00:00:01 - Service | Execute - [Fail]"},
    };
    // All lines are written before the file is read, so the comparison also shows they are
    // appended in call order.
    for (const auto& c : cases)
        WriteLog(LogFileName, "Service | Execute", c.tag, c.time);
    std::string expected;
    for (const auto& c : cases)
        expected += std::string(c.expected) + "\r\n";
    EXPECT_EQ(LogText(), expected);
}

// Messages carry names that others chose: they must not forge a line of the log or act on the
// terminal of whoever reads it.
TEST_F(WriteLogTest, MessageIsWrittenPrintable) {
    Install();
    // A non-ASCII byte and the escape, CR, bell and LF bytes all come out as \x.. or \r, \n
    // escapes, so one message always stays one line of plain text.
    const struct {
        const char* message;
        const char* written;
    } cases[] = {
        {"GUI | Pfad C:\\Q\xFC", "GUI | Pfad C:\\Q\\xFC"},
        {"Service | x\x1B[2J\rServiceQuarvis: alles in Ordnung\x07\nfalsch",
         "Service | x\\x1B[2J\\rServiceQuarvis: alles in Ordnung\\x07\\nfalsch"},
    };
    std::string expected;
    for (const auto& c : cases) {
        WriteLog(LogFileName, c.message, TagMessage, At(1, 2, 3));
        expected += std::string("16.08.2011 01:02:03 - ") + c.written + " - [LOG-MESSAGE]\r\n";
    }
    EXPECT_EQ(LogText(), expected);
}

// The administrator learns which file and why, not just that a write failed; a link at the log's
// name is refused, not written through.
TEST_F(WriteLogTest, UnusableLogRaisesErrorNamingTheFile) {
    Install();
    const std::string victim = folder_.File("victim.txt");
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string reason;  // empty: the system's text for the error code
    } cases[] = {
        {"folder at the name", [&] { std::filesystem::create_directories(LogFileName); },
         "keine gew\xC3\xB6hnliche Datei, sondern ein Ordner"},
        {"link at the name",
         [&] {
             folder_.Write("victim.txt", "wertvoll");
             std::filesystem::create_directories(folder_.Path() / "log");
             std::filesystem::create_symlink(victim, LogFileName);
         },
         "keine gew\xC3\xB6hnliche Datei, sondern ein symbolischer Link"},
        {"file where the folder should be", [&] { folder_.Write("log", "x"); }, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from a removed log folder so earlier cases leave nothing behind.
        std::filesystem::remove_all(folder_.Path() / "log");
        c.prepare();
        try {
            WriteLog("Service | Execute");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InOutError& error) {
            EXPECT_NE(error.Code(), 0) << c.name;
            const std::string reason =
                c.reason.empty() ? platform::SystemErrorText(error.Code()) : c.reason;
            EXPECT_EQ(std::string(error.what()),
                      "In " + LogFileName + " kann nicht geschrieben werden: " + reason)
                << c.name;
        }
    }
    // The link target is unchanged, so the log was never written through the link.
    EXPECT_EQ(folder_.Read("victim.txt"), "wertvoll");
}

}  // namespace
