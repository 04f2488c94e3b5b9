// File permissions and what a replacement does at the final name: a settings file may hold the
// mail password, and whoever may write the snapshot can hide a change.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <thread>

#include "TempFolder.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

// The umask for the life of the object.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
    ~ScopedUmask() { umask(previous_); }

  private:
    mode_t previous_;
};

using Writer = std::function<void(const std::string& path)>;

const Writer WriteSettings = [](const std::string& path) {
    ASSERT_TRUE(platform::WriteProfileString(path, "SMTP", "Password", "geheim"));
};
const Writer WriteSnapshot = [](const std::string& path) {
    platform::WriteFileAtomic(path, "\xEF\xBB\xBF/srv/q/a\r\n");
};
const Writer AppendLogLine = [](const std::string& path) {
    platform::AppendToFile(path, "16.08.2011 13:55:35 - Service | Execute - [LOG-MESSAGE]\r\n");
};

TEST(FileModeTest, ModesAreExplicitWhateverTheUmask) {
    const struct {
        const char* name;
        const Writer& write;
        int before;  // -1: the file is new
        mode_t after;
    } cases[] = {
        {"NewSettingsFile", WriteSettings, -1, 0600},
        {"SettingsFileReadableByOthers", WriteSettings, 0644, 0600},
        {"SettingsFileOfAGroup", WriteSettings, 0640, 0600},
        {"NewSnapshot", WriteSnapshot, -1, 0644},
        {"SnapshotKeepsItsReadBits", WriteSnapshot, 0640, 0640},
        {"SnapshotWritableByOthers", WriteSnapshot, 0666, 0644},
        {"NewLog", AppendLogLine, -1, 0644},
        {"LogWritableByOthers", AppendLogLine, 0666, 0644},
    };
    for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
        for (const auto& c : cases) {
            TempFolder folder;
            const std::string file = folder.File("file");
            if (c.before >= 0) {
                folder.Write("file", "[General]\nQCheck=10\n");
                ASSERT_EQ(chmod(file.c_str(), static_cast<mode_t>(c.before)), 0);
            }
            {
                ScopedUmask umaskForTheWrite(mask);
                c.write(file);
            }
            EXPECT_EQ(ModeOf(file), c.after) << c.name << ", umask " << std::oct << mask;
        }
    }
}

TEST(FileModeTest, ReadableByOthersFollowsGroupAndWorldBits) {
    TempFolder folder;
    folder.Write("f", "x");
    const std::string file = folder.File("f");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    EXPECT_TRUE(platform::IsReadableByOthers(file));
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    EXPECT_TRUE(platform::IsReadableByOthers(file));
    platform::RestrictToOwner(file);
    EXPECT_FALSE(platform::IsReadableByOthers(file));
    EXPECT_EQ(ModeOf(file), 0600u);
}

// An administrator may keep the settings file elsewhere and link it into the installation
// folder; that folder is not one that others can write.
TEST(FileModeTest, RewriteThroughSymbolicLinkChangesTheFileAndKeepsTheLink) {
    TempFolder folder;
    folder.Write("real/ServiceQuarvis.ini", "[General]\nQCheck=10\n");
    std::filesystem::create_symlink(folder.Path() / "real" / "ServiceQuarvis.ini",
                                    folder.Path() / "link.ini");
    ASSERT_TRUE(platform::WriteProfileString(folder.File("link.ini"), "General", "QCheck", "20"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "link.ini"));
    EXPECT_EQ(platform::ReadProfileString(folder.File("real/ServiceQuarvis.ini"), "General",
                                          "QCheck", "", 2048),
              "20");
}

// The snapshot may lie in a folder that others can write: a link planted at its name, to an
// existing file or to a name not yet there, never makes the writer write through it.
TEST(FileModeTest, ReplacementNeverWritesThroughALinkAtTheName) {
    for (const bool targetExists : {true, false}) {
        TempFolder folder;
        if (targetExists)
            folder.Write("victim", "wertvoll");
        std::filesystem::create_symlink(folder.Path() / "victim", folder.Path() / "snapshot.txt");
        platform::WriteFileAtomic(folder.File("snapshot.txt"), "neu");
        EXPECT_FALSE(std::filesystem::is_symlink(folder.Path() / "snapshot.txt"));
        EXPECT_EQ(folder.Read("snapshot.txt"), "neu");
        EXPECT_EQ(std::filesystem::exists(folder.Path() / "victim"), targetExists);
        if (targetExists) {
            EXPECT_EQ(folder.Read("victim"), "wertvoll");
        }
    }
}

// Another process may be writing its own temporary file for the same target right now.
TEST(FileModeTest, TemporaryFileOfARunningWriterStays) {
    TempFolder folder;
    const std::string running = "snapshot.txt.~" + std::to_string(getpid()) + "-999999.tmp";
    folder.Write(running, "halb");
    platform::WriteFileAtomic(folder.File("snapshot.txt"), "neu");
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / running));
}

// A reader that polls the folder while the password is saved again and again never finds the
// password in a file that others may read, the temporary files included.
TEST(FileModeTest, SaveRaceNeverShowsThePasswordToOthers) {
    TempFolder folder;
    const std::string file = folder.File("ServiceQuarvis.ini");
    folder.Write("ServiceQuarvis.ini", "[General]\nQCheck=10\n");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    std::atomic<bool> saving{true};
    std::atomic<int> exposed{0}, filesSeen{0};
    std::thread reader([&] {
        while (saving) {
            DIR* directory = opendir(folder.File("").c_str());
            if (!directory)
                continue;
            while (const dirent* entry = readdir(directory)) {
                const int fd = openat(dirfd(directory), entry->d_name, O_RDONLY | O_NOFOLLOW);
                if (fd < 0)
                    continue;
                struct stat status {};
                char buffer[512];
                const ssize_t length = read(fd, buffer, sizeof buffer);
                if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && length > 0) {
                    ++filesSeen;
                    if ((status.st_mode & 077) != 0 &&
                        std::string(buffer, static_cast<std::size_t>(length)).find("geheim") !=
                            std::string::npos) {
                        ++exposed;
                    }
                }
                close(fd);
            }
            closedir(directory);
        }
    });
    for (int save = 0; save < 200; ++save) {
        platform::WriteProfileString(file, "SMTP", "Password", "geheim" + std::to_string(save));
    }
    saving = false;
    reader.join();
    EXPECT_GT(filesSeen, 0);
    EXPECT_EQ(exposed, 0);
    EXPECT_EQ(ModeOf(file), 0600u);
}

// A full disk takes part of a log line: the part is cut off again, the file ends in whole lines.
TEST(FileModeTest, FailedAppendLeavesNoPartialLine) {
    TempFolder folder;
    const std::string file = folder.File("ServiceQuarvis.log");
    const std::string firstLine = "eins - [LOG-MESSAGE]\r\n";
    platform::AppendToFile(file, firstLine);
    // The file size limit stands in for the full disk: the write beyond it is cut short.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = firstLine.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool failed = false;
    try {
        platform::AppendToFile(file, "zwei, eine Zeile, die nicht mehr passt - [LOG-MESSAGE]\r\n");
    } catch (const platform::FileError& error) {
        failed = true;
        EXPECT_EQ(error.Attempt(), platform::FileAttempt::Write);
        EXPECT_EQ(error.Known().subject, file);
        EXPECT_EQ(error.Code(), EFBIG);
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(failed);
    EXPECT_EQ(folder.Read("ServiceQuarvis.log"), firstLine);
}

}  // namespace
