// The pieces that make silence meaningful: spans and ping URLs as the settings give them, the
// two mail clocks, the status file and the status command's verdict.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "HeartbeatMail.h"
#include "LifeSignSettings.h"
#include "MailClocks.h"
#include "ServiceFixture.h"
#include "StatusCommand.h"
#include "StatusFile.h"

namespace {

const struct SpanCase {
    const char* text;
    std::optional<std::int64_t> seconds;  // nullopt: refused
} SpanCases[] = {
    {"", 0},
    {"0", 0},
    {"0min", 0},
    {"90s", 90},
    {"90 S", 90},
    {"10 min", 600},
    {"10MIN", 600},
    {"12h", 12 * 3600},
    {"7d", 7 * 86400},
    {"2w", 14 * 86400},
    {"  7d  ", 7 * 86400},
    {"90", std::nullopt},   // no unit
    {"m", std::nullopt},    // no digits
    {"10m", std::nullopt},  // minutes or months?
    {"1,5h", std::nullopt},
    {"-5min", std::nullopt},
    {"7 days", std::nullopt},
    {"7d7", std::nullopt},
    {"99999999999999999999d", std::nullopt},  // would overflow
    {"6000w", std::nullopt},                  // beyond a hundred years
    {"7\xC2\xA0"
     "d",
     std::nullopt},  // a no-break space is no blank
};

TEST(SpanTest, ParsesDigitsBlankAndUnitAndRefusesEverythingElse) {
    for (const SpanCase& c : SpanCases) {
        EXPECT_EQ(ParseSpanSeconds(c.text), c.seconds) << '"' << c.text << '"';
    }
}

const struct UrlCase {
    const char* text;
    const char* display;  // nullptr: refused
    const char* why;      // a word of the reason when refused
} UrlCases[] = {
    {"https://hc.example.org/ping/5f1c-uuid", "https://hc.example.org", nullptr},
    {"HTTP://Uptime.Example.org:8080/api/push/abc?status=up", "http://uptime.example.org", nullptr},
    {"http://[::1]:8000/ping", "http://[::1]", nullptr},
    {"http://127.0.0.1", "http://127.0.0.1", nullptr},
    {"https://user:secret@hc.example.org/x", nullptr, "Kennwort"},
    {"ftp://hc.example.org/x", nullptr, "http://"},
    {"hc.example.org/ping", nullptr, "http://"},
    {"https:///nohost", nullptr, "Rechner"},
    {"https://hc.example.org:/x", nullptr, "Port"},
    {"https://hc.example.org:99999/x", nullptr, "Port"},
    {"https://hc.example.org:80a/x", nullptr, "Port"},
    {"https://hc.exa mple.org/x", nullptr, "Leer"},
    {"https://hc.example.org/x\r\nHost: evil", nullptr, "Steuerzeichen"},
    {"http://[::1/ping", nullptr, "Rechner"},
};

TEST(PingUrlTest, TakesHttpAndHttpsAndShowsOnlySchemeAndHost) {
    for (const UrlCase& c : UrlCases) {
        std::string why;
        const auto target = ParsePingUrl(c.text, &why);
        if (c.display) {
            ASSERT_TRUE(target) << c.text << ": " << why;
            EXPECT_EQ(target->display, c.display) << c.text;
            EXPECT_EQ(target->url, c.text);
        } else {
            EXPECT_FALSE(target) << c.text;
            EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
        }
    }
    std::string why = "unchanged";
    EXPECT_FALSE(ParsePingUrl("", &why));
    EXPECT_EQ(why, "") << "an empty value is off, not wrong";
}

using LifeSignSettingsTest = ServiceFixture;

TEST_F(LifeSignSettingsTest, BadValuesNameTheirKeyAndNeverTheUrl) {
    Settings({{"General", "Heartbeat", "7 Tage"},
              {"General", "MailGap", "1min"},
              {"General", "PingUrl", "htps://hc.example.org/geheim-1234"},
              {"General", "PingFailUrl", "https://hc.example.org/geheim-1234/fail"}});
    ReadInstallPaths();  // as the service's start does
    const LifeSignSettings settings = ReadLifeSignSettings();
    EXPECT_EQ(settings.heartbeatSeconds, 0);
    EXPECT_EQ(settings.mailGapSeconds, 60);
    EXPECT_FALSE(settings.ping);
    ASSERT_TRUE(settings.failPing);
    EXPECT_EQ(settings.failPing->display, "https://hc.example.org");
    ASSERT_EQ(settings.problems.size(), 2u);
    EXPECT_EQ(settings.problems[0].rfind("Heartbeat=7 Tage ", 0), 0u) << settings.problems[0];
    EXPECT_EQ(settings.problems[1].rfind("PingUrl ", 0), 0u) << settings.problems[1];
    EXPECT_EQ(settings.problems[1].find("geheim"), std::string::npos) << settings.problems[1];
}

TEST(SettingProblemsReportTest, TellsEachProblemOnceUntilItWasMended) {
    std::vector<std::string> told;
    SettingProblemsReport report([&told](const std::string& m) { told.push_back(m); });
    report.Update({"a"});
    report.Update({"a"});
    report.Update({"a", "b"});
    report.Update({});
    report.Update({"a"});
    EXPECT_EQ(told, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(MailGapTest, HoldsOnlyWithinTheGapAfterAChangeMail) {
    MailGap gap;
    EXPECT_FALSE(gap.Holds(1000, 60)) << "the first change after a quiet time goes at once";
    gap.ChangeMailAccepted(1000);
    EXPECT_TRUE(gap.Holds(1000, 60));
    EXPECT_TRUE(gap.Holds(1059, 60));
    EXPECT_EQ(gap.EndsAt(60), 1060);
    EXPECT_FALSE(gap.Holds(1060, 60));
    EXPECT_FALSE(gap.Holds(1030, 0)) << "MailGap off";
    EXPECT_FALSE(gap.Holds(900, 60)) << "a clock set back must not hold the alarm back";
}

TEST(HeartbeatClockTest, DueAfterTheSpanAndRestartsWhenTheClockGoesBack) {
    HeartbeatClock clock;
    clock.Restore(5000);
    EXPECT_FALSE(clock.Due(5000 + 99, 100));
    EXPECT_TRUE(clock.Due(5000 + 100, 100));
    EXPECT_FALSE(clock.Due(9999999, 0)) << "Heartbeat off";
    clock.MailAccepted(6000);
    EXPECT_FALSE(clock.Due(6050, 100));
    EXPECT_FALSE(clock.Due(100, 100)) << "clock set back";
    EXPECT_EQ(clock.CountsFrom(), 100);
    EXPECT_TRUE(clock.Due(200, 100));
}

TEST(StatusFileTest, RoundTripsAndKeepsEveryValueOnOneLine) {
    ServiceStatusRecord s;
    s.firstStart = 1700000000;
    s.checkInterval = 10;
    s.lastCheck = 1700000100;
    s.lastCheckGood = false;
    s.lastCheckProblem = "Mail nicht angenommen";
    s.lastMail = 1700000050;
    s.lastMailKind = "Lebenszeichen";
    s.refusedRecipients = {"a@example.org: 550 nein", "b@example.org: 550 auch nicht"};
    s.lastError = 1700000100;
    s.lastErrorText = "Zeile eins\nFirstStart=0";
    s.snapshotFiles = 42;
    s.heartbeat = "7d";
    s.pingUrl = "https://hc.example.org";
    const std::string bytes = EncodeStatus(s);
    EXPECT_EQ(bytes.find("\nFirstStart=0"), std::string::npos) << bytes;
    const ServiceStatusRecord back = DecodeStatus(bytes);
    EXPECT_EQ(back.firstStart, s.firstStart);
    EXPECT_EQ(back.lastCheck, s.lastCheck);
    EXPECT_FALSE(back.lastCheckGood);
    EXPECT_EQ(back.lastCheckProblem, s.lastCheckProblem);
    EXPECT_EQ(back.lastMail, s.lastMail);
    EXPECT_EQ(back.lastMailKind, s.lastMailKind);
    EXPECT_EQ(back.refusedRecipients, s.refusedRecipients);
    EXPECT_EQ(back.lastErrorText, "Zeile eins\\nFirstStart=0");
    EXPECT_EQ(back.snapshotFiles, 42u);
    EXPECT_EQ(back.lastChangeMail, std::nullopt);
    EXPECT_EQ(back.heartbeat, "7d");
    EXPECT_EQ(back.pingUrl, s.pingUrl);
    EXPECT_EQ(DecodeStatus("Unknown=1\nLastCheck=soon\nCheckInterval=5\n").checkInterval, 5)
        << "what does not parse is skipped";
}

TEST(StatusReportTest, ExitStatusTellsRunningGoodFailedAndStale) {
    constexpr std::int64_t now = 1700001000;
    ServiceStatusRecord good;
    good.checkInterval = 10;
    good.lastCheck = now - 50;  // within 2 * 10 + 30
    good.lastCheckGood = true;
    ServiceStatusRecord failed = good;
    failed.lastCheckGood = false;
    ServiceStatusRecord stale = good;
    stale.lastCheck = now - 51;
    ServiceStatusRecord never = good;
    never.lastCheck.reset();
    const struct {
        const char* name;
        std::optional<ServiceStatusRecord> status;
        ServiceRun run;
        int exitStatus;
    } cases[] = {
        {"good and recent", good, ServiceRun::Running, StatusGood},
        {"failed", failed, ServiceRun::Running, StatusFailed},
        {"stale", stale, ServiceRun::Running, StatusStale},
        {"paused, so stale", stale, ServiceRun::Paused, StatusStale},
        {"no check yet", never, ServiceRun::Running, StatusStale},
        {"no status file yet", std::nullopt, ServiceRun::Running, StatusStale},
        {"not running", good, ServiceRun::NotRunning, StatusNotRunning},
        {"never ran", std::nullopt, ServiceRun::NotRunning, StatusNotRunning},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildStatusReport(c.status, c.run, now).exitStatus, c.exitStatus) << c.name;
    }
}

TEST(StatusReportTest, ShowsTimesWithDateAndUtcOffset) {
    ServiceStatusRecord s;
    s.lastCheck = 1700000000;
    s.lastCheckGood = true;
    const std::string text = BuildStatusReport(s, ServiceRun::Running, 1700000000).text;
    const std::string shown = LocalTimeText(1700000000);
    // "2023-11-14 22:13:20 +00:00" in UTC; the offset follows the local zone.
    ASSERT_EQ(shown.size(), 26u) << shown;
    EXPECT_EQ(shown.substr(0, 4), "2023");
    EXPECT_TRUE(shown[20] == '+' || shown[20] == '-') << shown;
    EXPECT_NE(text.find(shown + ", in Ordnung"), std::string::npos) << text;
}

TEST(HeartbeatMailTest, NamesComputerFolderFilesAndTheLastChangeMail) {
    EXPECT_EQ(HeartbeatSubject("srv1.example.org"),
              "Quarvis \xC3\xBC"
              "berwacht weiter: srv1.example.org");
    HeartbeatFacts facts{"srv1", "/srv/q", 3, std::nullopt, "7d"};
    std::string body = HeartbeatBody(facts);
    for (const char* part : {"srv1", "/srv/q", "Dateien im Ordner: 3", "noch keine", "7d"})
        EXPECT_NE(body.find(part), std::string::npos) << part << " in " << body;
    facts.lastChangeMail = 1700000000;
    body = HeartbeatBody(facts);
    EXPECT_NE(body.find(LocalTimeText(1700000000)), std::string::npos) << body;
}

}  // namespace
