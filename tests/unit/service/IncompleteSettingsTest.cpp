#include "IncompleteSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "QuarvisServiceUnit.h"
#include "ServiceFixture.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const ServiceFixture::Setting From{"SMTP", "From", "quarvis@example.test"};
const ServiceFixture::Setting To{"SMTP", "To", "admin@example.test"};
const ServiceFixture::Setting Server{"SMTP", "SMTPServer", "mail.example.test"};

struct MissingCase {
    const char* name;
    bool watchesFolder;  // "QPath" names the fixture's quarantine folder
    std::vector<ServiceFixture::Setting> settings;
    // One entry per expected sentence: a word that names the setting (compared in lower case).
    std::vector<std::string> named;
};

const MissingCase MissingCases[] = {
    {"Complete", true, {From, To, Server}, {}},
    {"FreshInstallation", false, {}, {"sender\"", "empfänger", "smtp server", "pfad"}},
    {"EveryAddressProblemNamedInOneNotice",
     true,
     {{"SMTP", "From", "quarvis"}, {"SMTP", "To", "it-leitung"}, {"SMTP", "SMTPServer", "a b"}},
     {"quarvis", "it-leitung", "a b"}},
    {"BadRecipientBesideAGoodOneIsNoMissingSetting",
     true,
     {From, {"SMTP", "To", "admin@example.test; it-leitung"}, Server},
     {}},
    {"NoRecipient", true, {From, Server}, {"empfänger"}},
    {"RecipientThatIsNoAddress",
     true,
     {From, {"SMTP", "To", "admin at example"}, Server},
     {"empfänger"}},
    {"SenderOnlyBlanks", true, {{"SMTP", "From", "   "}, To, Server}, {"sender\""}},
    {"NoServer", true, {From, To}, {"smtp server"}},
    {"NoFolder", false, {From, To, Server}, {"pfad"}},
};

class MissingSettingsTest : public ServiceFixture,
                            public testing::WithParamInterface<MissingCase> {};

TEST_P(MissingSettingsTest, NamesEachSettingThatKeepsTheServiceFromMailing) {
    std::vector<Setting> settings = GetParam().settings;
    if (GetParam().watchesFolder)
        settings.push_back({"General", "QPath", Quarantine().string()});
    Settings(settings);
    ReadInstallPaths();

    const std::vector<std::string> missing = MissingSettings();
    ASSERT_EQ(missing.size(), GetParam().named.size());
    for (std::size_t i = 0; i < missing.size(); ++i)
        EXPECT_NE(Lower(missing[i]).find(GetParam().named[i]), std::string::npos) << missing[i];
}

INSTANTIATE_TEST_SUITE_P(Settings, MissingSettingsTest, testing::ValuesIn(MissingCases),
                         [](const testing::TestParamInfo<MissingCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

using ReviewSettingsTest = ServiceFixture;

TEST_F(ReviewSettingsTest, LeftOutRecipientsAndCutValuesAreToldAtEveryCheck) {
    Settings({{"General", "QPath", Quarantine().string()},
              From,
              {"SMTP", "To", "admin@example.test; it-leitung"},
              Server,
              {"SMTP", "Message", std::string(4000, 'x') + "%c"}});
    ReadInstallPaths();

    const SettingsReview review = ReviewSettings();
    EXPECT_TRUE(review.missing.empty()) << review.missing[0];
    ASSERT_EQ(review.everyCheck.size(), 2u);
    EXPECT_NE(review.everyCheck[0].find("\"it-leitung\""), std::string::npos)
        << review.everyCheck[0];
    EXPECT_NE(review.everyCheck[1].find("[SMTP] Message"), std::string::npos)
        << review.everyCheck[1];
    EXPECT_NE(review.everyCheck[1].find("2047"), std::string::npos) << review.everyCheck[1];
}

// A report's text and whether it tells that something is missing.
using Message = std::pair<std::string, bool>;

const std::string Prefix =
    "Quarvis ist nicht vollständig eingerichtet und meldet keine Änderungen:";
const std::string Complete =
    "Quarvis ist jetzt vollständig eingerichtet: Änderungen werden per Mail gemeldet.";

TEST(IncompleteSettingsReportTest, TellsWhenTheStateBeginsChangesAndEnds) {
    struct Check {
        std::vector<std::string> missing;
        std::vector<Message> expected;
    };
    const Check checks[] = {
        {{}, {}},  // a configured start says nothing
        {{"A.", "B."}, {{Prefix + " A. B.", true}}},
        {{"A.", "B."}, {}},
        {{"B."}, {{Prefix + " B.", true}}},
        {{}, {{Complete, false}}},
        {{}, {}},
        {{"A."}, {{Prefix + " A.", true}}},
    };
    std::vector<Message> messages;
    IncompleteSettingsReport report([&](const std::string& text, bool begins) {
        messages.push_back({text, begins});
    });
    for (std::size_t i = 0; i < std::size(checks); ++i) {
        messages.clear();
        report.Update(checks[i].missing);
        EXPECT_EQ(messages, checks[i].expected) << "check " << i;
    }
}

class UnconfiguredServiceTest : public ServiceFixture {};

TEST_F(UnconfiguredServiceTest, KeepsCheckingAndReportsOnStandardErrorOnceEachWay) {
    TServiceQuarvis service;
    service.ReadStartSettings();
    const auto twoChecks = [&] {
        testing::internal::CaptureStderr();
        service.RunCheck();
        service.RunCheck();
        return testing::internal::GetCapturedStderr();
    };
    const std::string unconfigured = twoChecks();
    EXPECT_EQ(unconfigured.find(Prefix), unconfigured.rfind(Prefix)) << unconfigured;
    EXPECT_NE(unconfigured.find(Prefix), std::string::npos) << unconfigured;
    EXPECT_NE(unconfigured.find("SMTP Server"), std::string::npos) << unconfigured;

    Settings({{"General", "QPath", Quarantine().string()}, From, To, Server});
    const std::string configured = twoChecks();
    EXPECT_EQ(configured.find(Complete), configured.rfind(Complete)) << configured;
    EXPECT_NE(configured.find(Complete), std::string::npos) << configured;
    EXPECT_EQ(configured.find(Prefix), std::string::npos) << configured;
}

// A settings file removed, made unreadable or replaced by something that is no file while the
// service runs is that, said first and alone: not first a list of empty settings it would read.
TEST_F(UnconfiguredServiceTest, SettingsFileGoneIsReportedAsThatFirstAndAlone) {
    const std::filesystem::path file = installation_.SettingsFile();
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"removed", [&] { std::filesystem::remove(file); }},
        {"replaced by a folder",
         [&] {
             std::filesystem::remove(file);
             std::filesystem::create_directory(file);
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        Settings({{"General", "QPath", Quarantine().string()}, From, To, Server});
        TServiceQuarvis service;
        service.ReadStartSettings();
        change();
        testing::internal::CaptureStderr();
        try {
            service.RunCheck();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find("Einstellungsdatei " + file.string()),
                      std::string::npos)
                << error.what();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find(Prefix), std::string::npos) << said;
        std::filesystem::remove_all(file);
    }
}

}  // namespace
