// The loop's life signs across checks and restarts: the clocks kept in the status file, the ping
// policy, and the ping thread that never holds up a stop.
#include "LifeSigns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServiceFixture.h"

namespace {

struct PingLog {
    std::mutex mutex;
    std::vector<std::string> urls;
    int status = 200;
    void Add(const std::string& url) {
        const std::lock_guard<std::mutex> lock(mutex);
        urls.push_back(url);
    }
    std::vector<std::string> Taken() {
        const std::lock_guard<std::mutex> lock(mutex);
        return urls;
    }
};

class LifeSignsTest : public ServiceFixture {
  protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        ReadInstallPaths();
    }

    // A service run: a LifeSigns object as the loop has one, on the test's clocks.
    std::unique_ptr<LifeSigns> Start(bool once = false) {
        auto signs =
            std::make_unique<LifeSigns>([this](const std::string& m) { problems.push_back(m); },
                                        [this](const std::string& m, bool everyone) {
                                            const std::lock_guard<std::mutex> lock(pings.mutex);
                                            pingFailures.push_back({m, everyone});
                                        });
        signs->WallClock = [this] { return wallNow.load(); };
        signs->Ticks = [this] { return static_cast<std::uint64_t>(wallNow.load()) * 1000; };
        signs->PingGet = [this](const std::string& url, int, const std::function<bool()>&) {
            pings.Add(url);
            return pings.status;
        };
        signs->Start(10, once);
        return signs;
    }

    std::atomic<std::int64_t> wallNow{1'700'000'000};
    std::vector<std::string> problems;
    std::vector<std::pair<std::string, bool>> pingFailures;
    PingLog pings;
};

TEST_F(LifeSignsTest, HeartbeatCountsFromTheFirstStartAcrossRestartsAndAfterEveryMail) {
    Settings({{"General", "Heartbeat", "1h"}});
    auto signs = Start();
    signs->ReadSettings();
    EXPECT_FALSE(signs->HeartbeatDue());
    signs.reset();

    wallNow += 3599;  // a restart just before the hour does not start the clock again
    signs = Start();
    signs->ReadSettings();
    EXPECT_FALSE(signs->HeartbeatDue());
    wallNow += 1;
    EXPECT_TRUE(signs->HeartbeatDue());
    signs->HeartbeatAccepted({});
    EXPECT_FALSE(signs->HeartbeatDue());

    wallNow += 1800;
    signs->ChangeMailAccepted({});  // a change mail resets it too
    wallNow += 3599;
    signs.reset();
    signs = Start();
    signs->ReadSettings();
    EXPECT_FALSE(signs->HeartbeatDue()) << "no early heartbeat after a restart";
    wallNow += 1;
    EXPECT_TRUE(signs->HeartbeatDue());
}

TEST_F(LifeSignsTest, MailGapHoldsTheNextChangeMailAcrossARestartButNotOnce) {
    Settings({{"General", "MailGap", "1min"}});
    auto signs = Start();
    signs->ReadSettings();
    EXPECT_FALSE(signs->HoldsChangeMail()) << "the first change goes at once";
    signs->ChangeMailAccepted({});
    wallNow += 20;
    EXPECT_TRUE(signs->HoldsChangeMail());
    EXPECT_EQ(signs->HeldForSeconds(), 40);
    signs.reset();

    auto status = ReadStatusFile(StatusFilePath());
    ASSERT_TRUE(status);
    signs = Start();
    signs->ReadSettings();
    EXPECT_TRUE(signs->HoldsChangeMail()) << "a restart does not end the gap";
    signs.reset();
    signs = Start(true);
    signs->ReadSettings();
    EXPECT_FALSE(signs->HoldsChangeMail()) << "--once ignores MailGap";
    signs.reset();

    signs = Start();
    signs->ReadSettings();
    wallNow += 40;
    EXPECT_FALSE(signs->HoldsChangeMail());
    signs->HeartbeatAccepted({});
    EXPECT_FALSE(signs->HoldsChangeMail()) << "a heartbeat starts no gap";
}

TEST_F(LifeSignsTest, StatusKeepsCheckMailRecipientsAndErrorButNoPingSecret) {
    Settings({{"General", "PingUrl", "https://hc.example.org/geheim-uuid"},
              {"General", "Heartbeat", "7d"},
              {"General", "MailGap", "jede Minute"}});
    auto signs = Start();
    signs->ReadSettings();
    signs->ChangeMailAccepted({"b@example.org: 550 unbekannt"});
    signs->CheckDone(true, "", 12, "an");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("MailGap=jede Minute", 0), 0u) << problems[0];
    const std::string file = ReadText(StatusFilePath());
    EXPECT_EQ(file.find("geheim"), std::string::npos) << file;
    auto status = ReadStatusFile(StatusFilePath());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->lastCheck, wallNow.load());
    EXPECT_TRUE(status->lastCheckGood);
    EXPECT_EQ(status->lastMailKind, "\xC3\x84nderung");
    EXPECT_EQ(status->refusedRecipients, std::vector<std::string>{"b@example.org: 550 unbekannt"});
    EXPECT_EQ(status->snapshotFiles, 12u);
    EXPECT_EQ(status->heartbeat, "7d");
    EXPECT_EQ(status->mailGap, "") << "refused, so off";
    EXPECT_EQ(status->pingUrl, "https://hc.example.org");
    ASSERT_EQ(status->settingProblems.size(), 1u);

    wallNow += 10;
    signs->CheckFailed("Mailserver nicht erreichbar");
    status = ReadStatusFile(StatusFilePath());
    EXPECT_FALSE(status->lastCheckGood);
    EXPECT_EQ(status->lastError, wallNow.load());
    EXPECT_EQ(status->lastErrorText, "Mailserver nicht erreichbar");
    EXPECT_EQ(status->lastMail, wallNow.load() - 10) << "the last mail stays";
}

TEST_F(LifeSignsTest, PingsGoodAtMostOnceAMinuteFailAtOnceAndFailedOnesAreToldOnceADay) {
    Settings({{"General", "PingUrl", "http://127.0.0.1:9/gut"},
              {"General", "PingFailUrl", "http://127.0.0.1:9/fail"}});
    auto signs = Start();
    const auto check = [&](bool good) {
        signs->ReadSettings();
        signs->CheckDone(good, good ? "" : "Ordner nicht lesbar", 0, "an");
        signs->FinishPings();
    };
    check(true);
    wallNow += 30;
    check(true);  // within the minute: none
    check(false);
    wallNow += 10;
    check(true);  // good again: at once
    wallNow += 60;
    check(true);
    EXPECT_EQ(pings.Taken(),
              (std::vector<std::string>{"http://127.0.0.1:9/gut", "http://127.0.0.1:9/fail",
                                        "http://127.0.0.1:9/gut", "http://127.0.0.1:9/gut"}));
    EXPECT_TRUE(pingFailures.empty());

    pings.status = 404;
    wallNow += 60;
    check(true);
    wallNow += 60;
    check(true);
    wallNow += 24 * 60 * 60;
    check(true);
    ASSERT_EQ(pingFailures.size(), 3u);
    EXPECT_EQ(pingFailures[0].first,
              "Ping an http://127.0.0.1 fehlgeschlagen: der Server antwortete mit HTTP-Status 404");
    EXPECT_TRUE(pingFailures[0].second);
    EXPECT_FALSE(pingFailures[1].second) << "the second of the day goes to the debug log only";
    EXPECT_TRUE(pingFailures[2].second);

    const std::size_t before = pings.Taken().size();
    signs->CheckFailed("Mail abgelehnt");  // sent before it returns
    EXPECT_EQ(pings.Taken().size(), before + 1);
    EXPECT_EQ(pings.Taken().back(), "http://127.0.0.1:9/fail");
}

TEST(PingerTest, AStopDoesNotWaitForAPingInFlight) {
    std::atomic<bool> started{false};
    std::atomic<bool> aborted{false};
    auto pinger = std::make_unique<Pinger>(
        [&](const std::string&, int, const std::function<bool()>& abortRequested) -> int {
            started = true;
            // A server that never answers: only the stop ends the wait.
            while (!abortRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            aborted = true;
            throw std::runtime_error("abgebrochen");
        },
        [] { return std::int64_t{0}; });
    pinger->Send({"http://127.0.0.1:9/", "http://127.0.0.1"});
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto before = std::chrono::steady_clock::now();
    pinger->Send({"http://127.0.0.1:9/later", "http://127.0.0.1"});  // not sent: the stop wins
    pinger.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_TRUE(aborted);
}

}  // namespace
