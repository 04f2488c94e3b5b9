// The loop woken by the system's change notifications: real watches on a real folder, a host
// with a clock of its own (waits take no time, they move the clock on), and a real SMTP server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "QuarvisServiceUnit.h"
#include "ServiceFixture.h"
#include "SmtpTestServer.h"

namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max();

struct BurstCase {
    const char* name;
    std::vector<std::uint64_t> notices;
    std::uint64_t due;
};

TEST(ChangeBurstTest, FallsDueAfterASecondOfQuietOrThreeSecondsAfterTheFirstNotice) {
    const BurstCase cases[] = {
        {"one notice", {5000}, 6000},
        {"quiet after a short burst", {0, 300, 900}, 1900},
        {"steady trickle", {0, 400, 800, 1200, 1600, 2000, 2400, 2800}, 3000},
        {"late second notice", {0, 2500}, 3000},
    };
    for (const BurstCase& c : cases) {
        ChangeBurst burst;
        EXPECT_FALSE(burst.Pending()) << c.name;
        for (std::uint64_t notice : c.notices) {
            burst.Notice(notice);
        }
        EXPECT_EQ(burst.DueAt(), c.due) << c.name;
        EXPECT_FALSE(burst.Due(c.due - 1)) << c.name;
        EXPECT_TRUE(burst.Due(c.due)) << c.name;
        burst.Clear();
        EXPECT_FALSE(burst.Due(c.due)) << c.name;
    }
    ChangeBurst afterPause;
    afterPause.Notice(100);
    afterPause.CheckAt(400);
    EXPECT_TRUE(afterPause.Due(400));
}

// What the host does at a moment of its clock.
struct Step {
    std::uint64_t at;
    std::function<void(const fs::path& quarantine)> act;
};

// A host whose waits run the script's steps at their moments. A step wakes the loop as a
// notification would, but only while the loop waits on a watch; whether the watch saw anything
// is for the loop to find out.
class ScriptedHost : public platform::ServiceContext {
  public:
    ScriptedHost(std::vector<Step> steps, std::uint64_t end, fs::path quarantine,
                 std::function<int()> checksLogged)
        : steps_(std::move(steps)),
          end_(end),
          quarantine_(std::move(quarantine)),
          checksLogged_(std::move(checksLogged)) {}

    std::uint64_t now = 0;
    std::uint64_t pauseFrom = Never;
    std::uint64_t pauseUntil = Never;
    std::vector<std::uint64_t> checkTimes;

    bool Terminated() const override { return now >= end_; }

    void ProcessRequests() override {
        NoteChecks();
        if (now < pauseFrom || pausedAlready_) {
            return;
        }
        // Paused: the service thread stays in here; the script goes on meanwhile.
        pausedAlready_ = true;
        RunStepsUntil(pauseUntil);
        now = pauseUntil;
        resumed_ = true;
    }

    bool TakeResumed() override {
        const bool resumed = resumed_;
        resumed_ = false;
        return resumed;
    }

    WakeReason WaitForRequestOr(platform::WaitHandle signal, std::uint32_t milliseconds) override {
        NoteChecks();
        const std::uint64_t until = now + milliseconds;
        if (!pausedAlready_ && pauseFrom > now && pauseFrom <= until) {
            now = pauseFrom;
            return WakeReason::Request;
        }
        if (signal.native >= 0 && next_ < steps_.size() && steps_[next_].at <= until) {
            now = steps_[next_].at;
            steps_[next_++].act(quarantine_);
            return WakeReason::Signalled;
        }
        RunStepsUntil(until);
        now = until;
        return WakeReason::TimedOut;
    }

  private:
    void RunStepsUntil(std::uint64_t until) {
        for (; next_ < steps_.size() && steps_[next_].at <= until; ++next_) {
            now = steps_[next_].at;
            steps_[next_].act(quarantine_);
        }
    }
    // A check runs between two calls of the host, while its clock stands still.
    void NoteChecks() {
        for (int logged = checksLogged_(); static_cast<int>(checkTimes.size()) < logged;) {
            checkTimes.push_back(now);
        }
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::uint64_t end_;
    fs::path quarantine_;
    std::function<int()> checksLogged_;
    bool pausedAlready_ = false;
    bool resumed_ = false;
};

Step Make(std::uint64_t at, const std::string& name) {
    return {at, [name](const fs::path& quarantine) {
                ServiceFixture::WriteText(quarantine / name, "x");
            }};
}
Step MakeFolder(std::uint64_t at, const std::string& name) {
    return {at, [name](const fs::path& quarantine) { fs::create_directories(quarantine / name); }};
}
Step Remove(std::uint64_t at, const std::string& name) {
    return {at, [name](const fs::path& quarantine) { fs::remove(quarantine / name); }};
}
Step Rename(std::uint64_t at, const std::string& from, const std::string& to) {
    return {at, [from, to](const fs::path& quarantine) {
                fs::rename(quarantine / from, quarantine / to);
            }};
}
// A scanner that quarantines many files at once.
Step MakeMany(std::uint64_t at, int count) {
    return {at, [count](const fs::path& quarantine) {
                for (int index = 0; index < count; ++index) {
                    ServiceFixture::WriteText(quarantine / ("burst" + std::to_string(index)), "x");
                }
            }};
}

struct NotifiedCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::uint64_t> checkTimes;
    std::size_t mails;
    std::uint64_t pauseFrom = Never;
    std::uint64_t pauseUntil = Never;
    std::size_t watchLimit = 0;
    std::vector<std::string> subfolders = {};  // there before the start
    const char* notify = "";                   // "QNotify"
};

std::vector<Step> Trickle() {
    std::vector<Step> steps;
    for (std::uint64_t at = 1000; at <= 7000; at += 400) {
        steps.push_back(Make(at, "trickle" + std::to_string(at)));
    }
    return steps;
}

class ChangeNotificationTest : public ServiceFixture,
                               public testing::WithParamInterface<NotifiedCase> {
  protected:
    int ChecksLogged() const {
        if (!fs::exists(Log())) {
            return 0;
        }
        const auto messages = LogMessages();
        return static_cast<int>(
            std::count(messages.begin(), messages.end(), "Service | Start Execute"));
    }
    int LinesLogged(const std::string& line) const {
        const auto messages = LogMessages();
        return static_cast<int>(std::count(messages.begin(), messages.end(), line));
    }

    // The server may still be writing the last mail it accepted.
    static std::size_t MailsReceived(const SmtpTestServer& server, std::size_t expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::size_t received = server.Mails().size();
        while (received < expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            received = server.Mails().size();
        }
        return received;
    }
};

// QCheck=120: within the script's ten seconds no timed check falls due, so every check seen was
// started by a notification.
TEST_P(ChangeNotificationTest, NotifiedChangesAreCheckedSoonAndMailedOnce) {
    const NotifiedCase& c = GetParam();
    SmtpTestServer server;
    Settings({{"General", "QCheck", "120"},
              {"General", "QPath", Quarantine().string()},
              {"Debug", "Debug", "Y"},
              {"SMTP", "SMTPServer", "127.0.0.1"},
              {"SMTP", "SMTPPort", std::to_string(server.Port())},
              {"SMTP", "TLSIndex", "0"},
              {"SMTP", "From", "quarvis@example.test"},
              {"SMTP", "To", "admin@example.test"},
              {"SMTP", "Message", "Neu in %s"},
              {"General", "QNotify", c.notify}});
    for (const std::string& folder : c.subfolders) {
        fs::create_directories(Quarantine() / folder);
    }
    TServiceQuarvis service;
    service.WatchOptions.watchLimit = c.watchLimit;
    ScriptedHost host(c.steps, 10000, Quarantine(), [this] { return ChecksLogged(); });
    host.pauseFrom = c.pauseFrom;
    host.pauseUntil = c.pauseUntil;
    service.Now = [&host] { return host.now; };

    testing::internal::CaptureStderr();
    service.ServiceExecute(host);
    const std::string reported = testing::internal::GetCapturedStderr();

    EXPECT_EQ(host.checkTimes, c.checkTimes);
    EXPECT_EQ(MailsReceived(server, c.mails), c.mails);
    EXPECT_EQ(LinesLogged("Service | Änderung gemeldet: Prüfung vorgezogen"),
              static_cast<int>(c.checkTimes.size()));
    const bool limitReached = c.watchLimit != 0;
    EXPECT_EQ(reported.find("Keine Änderungsmeldungen") != std::string::npos, limitReached)
        << reported;
    if (limitReached) {
        EXPECT_NE(
            reported.find("fs.inotify.max_user_watches (" + std::to_string(c.watchLimit) + ")"),
            std::string::npos)
            << reported;
        EXPECT_NE(reported.find("sysctl -w fs.inotify.max_user_watches="), std::string::npos)
            << reported;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ChangeNotificationTest,
    testing::Values(
        NotifiedCase{"NothingChanges", {}, {}, 0},
        NotifiedCase{"NewFile", {Make(2500, "eicar.com")}, {3500}, 1},
        // The empty folder is no change; the file in it is seen through the folder's own watch.
        NotifiedCase{"FileInSubfolderMadeAfterTheStart",
                     {MakeFolder(1500, "neu"), MakeFolder(1600, "neu/tiefer"),
                      Make(5000, "neu/tiefer/eicar.com")},
                     {2600, 6000},
                     1},
        NotifiedCase{"FileInSubfolderThereAtTheStart",
                     {Make(2000, "alt/eicar.com")},
                     {3000},
                     1,
                     Never,
                     Never,
                     0,
                     {"alt"}},
        NotifiedCase{"Removal", {Make(1000, "a.exe"), Remove(5000, "a.exe")}, {2000, 6000}, 2},
        NotifiedCase{
            "Rename", {Make(1000, "a.exe"), Rename(5000, "a.exe", "b.exe")}, {2000, 6000}, 2},
        NotifiedCase{"FiveHundredFilesAtOnceGiveOneMail", {MakeMany(2000, 500)}, {3000}, 1},
        // Never a second of quiet: checked three seconds after the first of each burst.
        NotifiedCase{"SteadyTrickle", Trickle(), {4000, 7200}, 2},
        // No check while paused; the change made meanwhile is checked when it ends.
        NotifiedCase{"ChangeWhilePaused", {Make(3000, "eicar.com")}, {6000}, 1, 2000, 6000},
        // At the limit of watched folders only the timed checks are left, and it is said once.
        NotifiedCase{"WatchLimit",
                     {Make(2000, "eicar.com"), Make(4000, "a/b.exe")},
                     {},
                     0,
                     Never,
                     Never,
                     1,
                     {"a"}},
        // Switched off by the administrator (an unreliable share, say): timed checks only.
        NotifiedCase{
            "NotificationsSwitchedOff", {Make(2000, "eicar.com")}, {}, 0, Never, Never, 0, {}, "n"},
        // Reached by a folder made while the service runs: that folder is still a notified
        // change (no file, so no mail), what comes after it waits for the timed check.
        NotifiedCase{"WatchLimitReachedLater",
                     {MakeFolder(1500, "neu"), Make(4000, "neu/eicar.com")},
                     {2500},
                     0,
                     Never,
                     Never,
                     1}),
    [](const testing::TestParamInfo<NotifiedCase>& testCase) {
        return std::string(testCase.param.name);
    });

}  // namespace
