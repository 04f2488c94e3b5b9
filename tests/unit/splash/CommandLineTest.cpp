/*
 * Tests ApplyCommandLine, which reads program parameters in order into SplashOptions and logs each
 * examined one to a RunLogList. It also tests the whole-number parser used for the close time, and
 * the help text. Options match as case-insensitive substrings, so one parameter can switch several
 * options. A help option stops the scan, and a bad number throws after earlier parameters have
 * already been applied.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include "texts/splash_words.h"

namespace {

// Fresh default options and an empty log for each call.
struct Outcome {
    SplashOptions options;
    RunLogList log;
};

Outcome ParseParameters(const std::vector<std::string>& parameters) {
    Outcome outcome;
    ApplyCommandLine(parameters, outcome.options, outcome.log);
    return outcome;
}

TEST(CommandLineTest, OptionsAreCaseInsensitiveSubstrings) {
    const struct {
        std::vector<std::string> parameters;
        bool help, hidden, log;
        // The close time is given in seconds and stored in milliseconds; nullopt means no t= was
        // applied.
        std::optional<std::uint32_t> closeMs;
    } cases[] = {
        {{}, false, true, false, std::nullopt},
        {{"-t=8"}, false, true, false, 8000},
        {{"/LOG"}, false, true, true, std::nullopt},
        {{"catalog"}, false, true, true, std::nullopt},
        {{"-NoHidden", "-log"}, false, false, true, std::nullopt},
        {{"-nohidden-log-T=3"}, false, false, true, 3000},  // several options in one
        {{"-t=5", "-t=7"}, false, true, false, 7000},       // a later t= overrides
        {{"-t=0"}, false, true, false, 0},                  // enabled, never fires
        {{"-t=-4"}, false, true, false, 0},
        {{"-t=3000000"}, false, true, false, 2147483647u},  // held at the largest interval
        {{"/?"}, true, true, false, std::nullopt},
        {{"HELP", "-t=8"}, true, true, false, std::nullopt},
        {{"log", "?", "nohidden"}, true, true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        const Outcome outcome = ParseParameters(c.parameters);
        // Failure messages name only the first parameter.
        const std::string name = c.parameters.empty() ? "(none)" : c.parameters.front();
        EXPECT_EQ(outcome.options.ShowHelp, c.help) << name;
        EXPECT_EQ(outcome.options.HideBackgroundFile, c.hidden) << name;
        EXPECT_EQ(outcome.options.LogOnExit, c.log) << name;
        EXPECT_EQ(outcome.options.CloseIntervalMilliseconds, c.closeMs) << name;
    }
}

TEST(CommandLineTest, EveryExaminedParameterIsLoggedUnchanged) {
    // Logged with a 1-based index and the parameter's original case.
    const Outcome outcome = ParseParameters({"-T=8", "/Log", "-nohidden"});
    EXPECT_EQ(outcome.log.Lines(), (std::vector<std::string>{"Param [1]: -T=8", "Param [2]: /Log",
                                                             "Param [3]: -nohidden"}));
}

TEST(CommandLineTest, HelpStopsExaminingAndLoggingLaterParameters) {
    // "?" is itself logged, then scanning stops. -t=8 is neither applied nor logged, while the
    // earlier log switch remains set.
    const Outcome outcome = ParseParameters({"log", "?", "-t=8"});
    EXPECT_TRUE(outcome.options.ShowHelp);
    EXPECT_TRUE(outcome.options.LogOnExit);
    // A disengaged optional converts to false: no close time was set.
    EXPECT_FALSE(outcome.options.CloseIntervalMilliseconds);
    EXPECT_EQ(outcome.log.Lines(), (std::vector<std::string>{"Param [1]: log", "Param [2]: ?"}));
}

TEST(CommandLineTest, BadCloseTimeThrowsAndKeepsWhatWasSetBefore) {
    SplashOptions options;
    RunLogList log;
    try {
        // "log" in the second parameter takes effect before T=ABC throws. The message shows the
        // value lowercased, and the failing parameter is logged, giving 2 lines.
        ApplyCommandLine({"-t=5", "-log-T=ABC", "-nohidden"}, options, log);
        FAIL() << "no error for a close time that is not a number";
    } catch (const InvalidIntegerError& error) {
        EXPECT_STREQ(error.what(), "'abc' ist kein gültiger Integerwert");
    }
    EXPECT_EQ(options.CloseIntervalMilliseconds, 5000u);
    EXPECT_TRUE(options.LogOnExit);
    EXPECT_TRUE(options.HideBackgroundFile);  // the third parameter was never examined
    EXPECT_EQ(log.Lines().size(), 2u);

    // Only the first "t=" of a parameter counts; the rest is its value.
    EXPECT_THROW(ParseParameters({"t=2t=9"}), InvalidIntegerError);
}

TEST(CommandLineTest, ParamLinesAreStoredInCodePage1252) {
    // The UTF-8 parameter is stored in the log converted to code page 1252 bytes.
    const Outcome outcome = ParseParameters({"-grüße"});
    EXPECT_EQ(outcome.log.Lines().front(),
              "Param [1]: -gr\xFC\xDF"
              "e");
}

// Accepts an optional sign and leading spaces. Rejects trailing spaces, exponents, empty text, a
// bare sign and anything outside int32: 2147483648 is one past the maximum.
TEST(CommandLineTest, WholeNumbersFollowThe32BitRange) {
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"8", 8},
        {"+12", 12},
        {"-7", -7},
        {"  42", 42},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"8 ", std::nullopt},
        {"abc", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.value) {
            EXPECT_EQ(ParseWholeNumber(c.text), *c.value) << c.text;
        } else {
            EXPECT_THROW(ParseWholeNumber(c.text), InvalidIntegerError) << c.text;
        }
    }
}

TEST(CommandLineTest, HelpTextHasElevenLinesWithoutFinalLineEnd) {
    const std::string text = Say(SplashWords::HelpText);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits at CRLF; the text after the last separator is pushed after the loop.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    // Eleven lines with no final CRLF; a trailing CRLF would produce a twelfth, empty line.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "brevon - SplashScreen");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3], " - log\t\tLegt eine Logdatei beim beenden an (splash.log)");
    EXPECT_EQ(lines[4],
              " - nohidden\terstellt den dynamischen Hintergrund sichtbar (Attribute 'hidden' "
              "nicht gesetzt)");
    EXPECT_EQ(lines[5],
              " - t=[xx]\txx ist die Zeit in Sekunden die bis zum autom. beenden gewartet wird");
    EXPECT_EQ(lines[6], " - ?\t\truft diesen Dialog auf");
    EXPECT_EQ(lines[7], " - help\t\truft diesen Dialog auf");
    EXPECT_EQ(lines[10], "R. Lindqvor");
    EXPECT_EQ(std::string(SplashTitle), "brevon SplashScreen");
}

}  // namespace
