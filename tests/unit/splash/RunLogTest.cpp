/*
 * Tests RunLogList, which keeps run-log lines in code page 1252, can append a result to the last
 * line, reads a previous log and saves with CRLF line ends. It also tests the German line
 * templates in SplashWords and the clock texts. The file test runs in a temporary folder and shows
 * the order a run uses: LoadPrevious, then Add, then Save. A second run thus rewrites the file
 * with the old lines, a separator block and its own lines.
 */
#include "RunLog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "RunLogTime.h"
#include "TempFolder.h"
#include "platform/files.h"
#include "texts/splash_words.h"

namespace {

// The 62-dash line that AddPrevious places between old and new lines.
const std::string Separator(62, '-');

// Say fills the template's placeholders with its arguments in order.
TEST(RunLogTest, LineTextsAreExact) {
    const struct {
        std::string line, expected;
    } cases[] = {
        {Say(SplashWords::ProgramStart, "16.08.2011 13:55:35"),
         "Programmstart: 16.08.2011 13:55:35"},
        {Say(SplashWords::Param, "1", "-t=8"), "Param [1]: -t=8"},
        {Say(SplashWords::Minimized, "13:55:35"), "Anwendung wird minimiert... [13:55:35]"},
        {Say(SplashWords::Restored, "13:55:36"), "Anwendung wird wieder hergestellt... [13:55:36]"},
        {Say(SplashWords::ProgramEnd, "16.08.2011 13:56:00"), "Programmende: 16.08.2011 13:56:00"},
        {Say(SplashWords::Closing, "16.08.2011 13:56:00"),
         "Anwendung wird geschlossen... [16.08.2011 13:56:00]"},
        {Say(SplashWords::InstalledProduct, "2", "Quarvis"), "Installierte Anwendung [2]: Quarvis"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line, c.expected);
    }
}

TEST(RunLogTest, StoresLinesInCodePage1252AndAppendsResultsToTheLastLine) {
    RunLogList log;
    log.Add(Say(SplashWords::OpenGlInit));
    // AppendToLast joins " [O.K.]", with its leading space, onto the current last line instead of
    // starting a new one.
    log.AppendToLast(Say(SplashWords::StepOk));
    log.Add(Say(SplashWords::MultitextureCheck));
    log.AppendToLast(Say(SplashWords::StepFailed));
    log.Add(Say(SplashWords::NoAnimation));
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0], "OpenGL wird initialisiert... [O.K.]");
    EXPECT_EQ(log.Lines()[1],
              "GL_ARB_multitexture-Unterst\xFCtzung wird \xFC"
              "berpr\xFCpft... [fehlgeschlagen]");
    EXPECT_EQ(log.Lines()[2], "\"Water\"-Animation wird nicht unterst\xFCtzt...");
    // Every line, the last included, ends with CRLF in the file bytes.
    EXPECT_EQ(log.FileBytes(), "OpenGL wird initialisiert... [O.K.]\r\n" + log.Lines()[1] + "\r\n" +
                                   log.Lines()[2] + "\r\n");
}

TEST(RunLogTest, AppendToLastOnEmptyLogStartsALine) {
    RunLogList log;
    log.AppendToLast(Say(SplashWords::StepOk));
    // On an empty log the appended text becomes a line of its own, keeping its leading space.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{" [O.K.]"});
}

TEST(RunLogTest, PreviousLogIsSplitAtAnyLineEndAndFollowedBySeparator) {
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
        {"", {}},
        {"\xE4\x80", {"\xE4\x80"}},  // 8-bit bytes kept as they are
    };
    for (const auto& c : cases) {
        RunLogList log;
        log.AddPrevious(c.bytes);
        std::vector<std::string> expected = c.lines;
        // CRLF, LF or a lone CR each end a line, and a final line end adds no empty line. The
        // blank, separator, blank block follows even when the previous log was empty.
        expected.insert(expected.end(), {"", Separator, ""});
        EXPECT_EQ(log.Lines(), expected);
    }
}

class RunLogFileTest : public ::testing::Test {
  protected:
    // folder_ is declared after temp_, so the temporary folder exists before its path is read.
    void SetUp() override { file_ = (folder_ / SplashLogFileName).string(); }

    std::string ReadFile() const { return platform::ReadFileBytes(file_); }

    TempFolder temp_;
    const std::filesystem::path folder_ = temp_.Path();
    std::string file_;
};

TEST_F(RunLogFileTest, SecondRunAppendsAfterSeparator) {
    RunLogList first;
    // A missing file leaves the log empty, with no separator block, unlike AddPrevious on empty
    // bytes.
    first.LoadPrevious(file_);  // missing: starts empty
    EXPECT_TRUE(first.Lines().empty());
    first.Add(Say(SplashWords::ProgramStart, "1"));
    first.Add(Say(SplashWords::Closing, "2"));
    first.Save(file_);
    EXPECT_EQ(ReadFile(), "Programmstart: 1\r\nAnwendung wird geschlossen... [2]\r\n");

    RunLogList second;
    second.LoadPrevious(file_);
    second.Add(Say(SplashWords::ProgramStart, "3"));
    second.Save(file_);
    // The first run's two lines, a blank line, the separator, another blank line, then the second
    // run's line.
    EXPECT_EQ(ReadFile(), "Programmstart: 1\r\nAnwendung wird geschlossen... [2]\r\n\r\n" +
                              Separator + "\r\n\r\nProgrammstart: 3\r\n");
}

TEST(RunLogClockTest, DateTimeTextHoldsDateAndTime) {
    // Clock values change between runs, so only the shape is checked: the date-time text holds a
    // space and is longer than the time text.
    const std::string dateTime = NowDateTimeText();
    const std::string time = NowTimeText();
    EXPECT_FALSE(time.empty());
    EXPECT_NE(dateTime.find(' '), std::string::npos);
    EXPECT_GT(dateTime.size(), time.size());
}

}  // namespace
