// What stands at a file's name need not be a file: a named pipe would block the open until its
// other end comes (deaf to SIGTERM), a device or socket is nothing to read or append to, and a
// link planted at the log's name would have the service append to any file it may write.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "TempFolder.h"
#include "platform/files.h"
#include "platform/instance_lock.h"

namespace {

void MakeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);  // the socket's name stays
}

using Operation = std::function<void(const std::string& path)>;

TEST(SpecialFilesTest, AnythingButARegularFileIsRefusedAtOnceNamingTheFile) {
    const struct {
        const char* kind;
        std::function<void(const std::string&)> make;
        platform::NotRegularKind found;
    } kinds[] = {
        {"NamedPipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         platform::NotRegularKind::Fifo},
        {"Socket", [](const std::string& p) { MakeSocket(p); }, platform::NotRegularKind::Socket},
        {"Folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         platform::NotRegularKind::Folder},
    };
    const struct {
        const char* name;
        Operation operation;
        platform::FileAttempt attempt;
    } operations[] = {
        {"Read", [](const std::string& p) { platform::ReadFileBytes(p); },
         platform::FileAttempt::Read},
        {"Append", [](const std::string& p) { platform::AppendToFile(p, "Zeile\r\n"); },
         platform::FileAttempt::OpenForWriting},
        {"Lock", [](const std::string& p) { platform::InstanceLock::TryAcquire(p); },
         platform::FileAttempt::Lock},
    };
    for (const auto& kind : kinds) {
        for (const auto& operation : operations) {
            TempFolder folder;
            // Short: a socket's name has room for about a hundred bytes.
            const std::string path = folder.File("f");
            kind.make(path);
            try {
                operation.operation(path);
                ADD_FAILURE() << kind.kind << ", " << operation.name << ": no error";
            } catch (const platform::NotRegularFileError& error) {
                EXPECT_EQ(error.Kind(), kind.found) << kind.kind << ", " << operation.name;
                EXPECT_EQ(error.Attempt(), operation.attempt)
                    << kind.kind << ", " << operation.name;
                EXPECT_EQ(error.Known().subject, path);
                EXPECT_NE(error.Code(), 0);
            }
        }
    }
}

// The log is appended to, the lock file opened, where others may plant a link: neither follows
// it. (The settings file and the installation key file may be links an administrator made.)
TEST(SpecialFilesTest, LinkAtTheNameIsRefusedWhereItIsNeverFollowed) {
    const struct {
        const char* name;
        Operation operation;
    } operations[] = {
        {"Append", [](const std::string& p) { platform::AppendToFile(p, "Zeile\r\n"); }},
        {"Lock", [](const std::string& p) { platform::InstanceLock::TryAcquire(p); }},
    };
    for (const auto& operation : operations) {
        for (const bool targetExists : {true, false}) {
            TempFolder folder;
            if (targetExists)
                folder.Write("victim", "wertvoll");
            std::filesystem::create_symlink(folder.Path() / "victim", folder.Path() / "log");
            try {
                operation.operation(folder.File("log"));
                ADD_FAILURE() << operation.name << ": no error";
            } catch (const platform::NotRegularFileError& error) {
                EXPECT_EQ(error.Kind(), platform::NotRegularKind::SymbolicLink) << operation.name;
            }
            EXPECT_EQ(std::filesystem::exists(folder.Path() / "victim"), targetExists);
            if (targetExists) {
                EXPECT_EQ(folder.Read("victim"), "wertvoll") << operation.name;
            }
        }
    }
    TempFolder folder;
    folder.Write("real.ini", "[General]\r\n");
    std::filesystem::create_symlink(folder.Path() / "real.ini", folder.Path() / "link.ini");
    EXPECT_EQ(platform::ReadFileBytes(folder.File("link.ini")), "[General]\r\n");
}

TEST(SpecialFilesTest, FoldersAreMadeWritableByTheOwnerOnlyWhateverTheUmask) {
    TempFolder folder;
    const mode_t previous = umask(0);
    const bool made = platform::CreateDirectories(folder.File("log/quarvis"));
    umask(previous);
    ASSERT_TRUE(made);
    for (const char* name : {"log", "log/quarvis"}) {
        struct stat status {};
        ASSERT_EQ(stat(folder.File(name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0755u) << name;
    }
}

}  // namespace
