#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "QuarvisServiceUnit.h"
#include "ServiceFixture.h"
#include "TextConversion.h"

namespace {

// A host that stops the loop after a given number of passes.
class CountingContext : public platform::ServiceContext {
  public:
    explicit CountingContext(int passes) : passes_(passes) {}
    bool Terminated() const override { return processed_ >= passes_; }
    void ProcessRequests() override { ++processed_; }

  private:
    int passes_;
    int processed_ = 0;
};

class ServiceExecuteTest : public ServiceFixture {
  protected:
    int ChecksLogged() const {
        const auto messages = LogMessages();
        return static_cast<int>(
            std::count(messages.begin(), messages.end(), "Service | Start Execute"));
    }

    // Runs the loop for the given passes; returns the number of checks done before each pause.
    std::vector<int> ChecksBeforeEachPause(int passes) {
        std::vector<int> checks;
        service.WaitBetweenPasses = [&](std::uint32_t milliseconds) {
            EXPECT_EQ(milliseconds, 1000u);
            checks.push_back(ChecksLogged());
        };
        CountingContext context(passes);
        service.ServiceExecute(context);
        return checks;
    }

    TServiceQuarvis service;
};

struct IntervalCase {
    const char* name;
    std::vector<ServiceFixture::Setting> settings;
    int passes;
    std::vector<int> checksBeforePause;
};

class CheckIntervalTest : public ServiceExecuteTest,
                          public testing::WithParamInterface<IntervalCase> {};

TEST_P(CheckIntervalTest, ChecksAfterTheConfiguredNumberOfPasses) {
    std::vector<ServiceFixture::Setting> settings = GetParam().settings;
    settings.push_back({"Debug", "Debug", "y"});
    settings.push_back({"General", "QPath", Quarantine().string()});
    Settings(settings);
    EXPECT_EQ(ChecksBeforeEachPause(GetParam().passes), GetParam().checksBeforePause);
}

const std::vector<int> TenSecondChecks = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                          1, 1, 1, 1, 1, 1, 1, 1, 1, 2};

INSTANTIATE_TEST_SUITE_P(
    Intervals, CheckIntervalTest,
    testing::Values(IntervalCase{"Ten", {{"General", "QCheck", "10"}}, 20, TenSecondChecks},
                    IntervalCase{"MissingMeansTen", {}, 20, TenSecondChecks},
                    IntervalCase{"Three", {{"General", "QCheck", "3"}}, 7, {0, 0, 1, 1, 1, 2, 2}},
                    IntervalCase{"One", {{"General", "QCheck", "1"}}, 3, {1, 2, 3}},
                    IntervalCase{"Zero", {{"General", "QCheck", "0"}}, 3, {1, 2, 3}},
                    IntervalCase{"Negative", {{"General", "QCheck", "-5"}}, 3, {1, 2, 3}}),
    [](const testing::TestParamInfo<IntervalCase>& testCase) {
        return std::string(testCase.param.name);
    });

TEST_F(ServiceExecuteTest, DebugOffWritesNoLogLines) {
    Settings({{"General", "QCheck", "1"}, {"General", "QPath", Quarantine().string()}});
    ChecksBeforeEachPause(2);
    EXPECT_FALSE(std::filesystem::exists(Log()));
}

TEST_F(ServiceExecuteTest, QCheckThatIsNoIntegerEndsTheLoop) {
    Settings({{"General", "QCheck", "zehn"}});
    try {
        ChecksBeforeEachPause(1);
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "'zehn' ist kein g\xC3\xBCltiger Integerwert");
    }
}

// The sections and keys of the "Internal | GetIni: file - section - key - value" lines.
std::vector<std::pair<std::string, std::string>> SettingsRead(
    const std::vector<std::string>& messages) {
    std::vector<std::pair<std::string, std::string>> keys;
    const std::string prefix = "Internal | GetIni: ";
    for (const std::string& message : messages) {
        if (message.rfind(prefix, 0) != 0) {
            continue;
        }
        const auto section = message.find(" - ") + 3;
        const auto key = message.find(" - ", section) + 3;
        keys.emplace_back(message.substr(section, key - 3 - section),
                          message.substr(key, message.find(" - ", key) - key));
    }
    return keys;
}

TEST_F(ServiceExecuteTest, ChangeReadsMailSettingsInOrderAndKeepsSnapshotWhenMailFails) {
    // No "TLSIndex": the mail fails on its conversion, after every setting has been read.
    Settings({{"General", "QCheck", "1"},
              {"General", "QPath", Quarantine().string()},
              {"Debug", "Debug", "Y"},
              {"SMTP", "Password", "geheim"},
              {"SMTP", "SMTPServer", "127.0.0.1"}});
    WriteText(Quarantine() / "found.exe", "x");
    EXPECT_THROW(ChecksBeforeEachPause(1), ConversionError);

    const auto messages = LogMessages();
    const auto check = std::find(messages.begin(), messages.end(), "Service | Start Execute");
    ASSERT_NE(check, messages.end());
    // The comparison reads the folder (how often is its own business); the mail then reads its
    // settings afresh, each once and in this order (the OAuth keys only with Auth=OAuth2).
    const std::vector<std::pair<std::string, std::string>> mailSettings = {
        {"General", "PassEncrypt"}, {"SMTP", "Password"},
        {"SMTP", "Subject"},        {"General", "QPath"},
        {"SMTP", "Message"},        {"SMTP", "SMTPServer"},
        {"SMTP", "TLSIndex"},       {"SMTP", "SMTPPort"},
        {"SMTP", "Username"},       {"SMTP", "To"},
        {"SMTP", "From"},           {"SMTP", "Auth"},
    };
    const auto read = SettingsRead({check, messages.end()});
    const auto mail = std::find(read.begin(), read.end(), mailSettings.front());
    ASSERT_NE(mail, read.begin()) << "the folder was not read before the mail settings";
    for (auto before = read.begin(); before != mail; ++before) {
        EXPECT_EQ(*before, std::make_pair(std::string("General"), std::string("QPath")));
    }
    EXPECT_EQ(std::vector(mail, read.end()), mailSettings);
    for (const std::string& message : messages) {
        EXPECT_EQ(message.find("geheim"), std::string::npos) << message;
    }
    // The change was not mailed, so it is still pending for the next start.
    EXPECT_EQ(std::filesystem::file_size(Snapshot()), 0u);
}

// A stop that arrives while a large tree is listed: the walk asks between folders, so the
// check ends at once, with nothing stored and nothing mailed (a mail would fail here: no
// "TLSIndex"), and the change is found at the next start.
TEST_F(ServiceExecuteTest, StopDuringTheListingEndsTheCheckWithoutAMail) {
    class StopDuringCheck : public platform::ServiceContext {
      public:
        bool Terminated() const override { return processed_ > 0; }
        void ProcessRequests() override { ++processed_; }
        bool StopRequested() const override { return ++asked >= 3; }
        mutable int asked = 0;

      private:
        int processed_ = 0;
    };
    Settings({{"General", "QCheck", "1"},
              {"General", "QPath", Quarantine().string()},
              {"Debug", "Debug", "Y"},
              {"SMTP", "SMTPServer", "127.0.0.1"}});
    for (int index = 0; index < 30; ++index)
        WriteText(Quarantine() / ("d" + std::to_string(index)) / "found.exe", "x");
    service.WaitBetweenPasses = [](std::uint32_t) {};
    StopDuringCheck context;
    EXPECT_NO_THROW(service.ServiceExecute(context));
    // Asked before each folder until the stop, not for the 28 folders after it (the loop asks
    // once more itself).
    EXPECT_LT(context.asked, 10);
    EXPECT_EQ(std::filesystem::file_size(Snapshot()), 0u);
    const auto messages = LogMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Service | Pr\xC3\xBC"
                        "fung abgebrochen: der Dienst wird beendet"),
              messages.end());
}

TEST_F(ServiceExecuteTest, CheckIsFramedByDebugLines) {
    Settings({{"General", "QCheck", "1"},
              {"General", "QPath", (root / "nowhere").string()},
              {"Debug", "Debug", "Y"}});
    ChecksBeforeEachPause(1);
    std::vector<std::string> serviceLines;
    for (const std::string& message : LogMessages()) {
        if (message.rfind("Service | ", 0) == 0) {
            serviceLines.push_back(message);
        }
    }
    EXPECT_EQ(serviceLines, (std::vector<std::string>{"Service | Start Execute",
                                                      "Service | Compare: Directory not valid!",
                                                      "Service | Execute"}));
}

struct IntegerCase {
    const char* text;
    int value;
    bool valid;
};

// The service reads its numbers with the settings window's conversion.
TEST(ServiceNumberSetting, AcceptsDecimalIntegersOnly) {
    const IntegerCase cases[] = {{"10", 10, true},
                                 {"-5", -5, true},
                                 {"+7", 7, true},
                                 {"0", 0, true},
                                 {"", 0, false},
                                 {"abc", 0, false},
                                 {"12x", 0, false},
                                 {"1.5", 0, false},
                                 {"+-1", 0, false},
                                 {"99999999999", 0, false},
                                 {"2147483647", 2147483647, true}};
    for (const IntegerCase& c : cases) {
        if (c.valid) {
            EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
        } else {
            EXPECT_THROW(TextToInt(c.text), ConversionError) << c.text;
        }
    }
}

}  // namespace
