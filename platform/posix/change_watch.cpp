// inotify watches one folder, not a tree: every folder of the tree gets a watch of its own, new
// folders get theirs as their creation is read, and a queue overflow (events lost, new folders
// among them perhaps) walks the tree again. The watches count against a per-user limit of the
// whole machine; reaching it switches the watch off rather than leaving part of the tree unseen.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "handles.h"
#include "platform/change_watch.h"
#include "platform/report_texts.h"

namespace platform {
namespace {

constexpr std::uint32_t TreeEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A missing top folder is awaited at its nearest existing parent.
constexpr std::uint32_t ParentEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& folder, const char* name) {
    return folder == "/" ? folder + name : folder + "/" + name;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

long ReadSystemLimit(const char* file) {
    std::ifstream in(file);
    long value = 0;
    return in >> value ? value : 0;
}

// Which of the machine's inotify limits a refusal hit, and the text that tells the
// administrator how to raise it.
std::string LimitReachedText(const char* setting, long limit) {
    const std::string name = std::string("fs.inotify.") + setting;
    const long suggested = limit > 0 ? limit * 2 : 524288;
    return Say(ChangeWatchText::LimitReached, name, std::to_string(limit),
               std::to_string(suggested));
}

class InotifyWatch final : public ChangeWatch {
  public:
    InotifyWatch(const std::string& folder, const ChangeWatchOptions& options)
        : requested_(folder), folder_(WithoutTrailingSlashes(folder)), options_(options) {
        descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (descriptor_ < 0) {
            const int code = errno;
            SwitchOff(code == EMFILE ? LimitReachedText("max_user_instances",
                                                        ReadSystemLimit(InstancesLimitFile))
                                     : std::string("inotify: ") + std::strerror(code));
            return;
        }
        Reestablish();
    }
    ~InotifyWatch() override { CloseDescriptor(); }
    InotifyWatch(const InotifyWatch&) = delete;
    InotifyWatch& operator=(const InotifyWatch&) = delete;

    const std::string& Folder() const override { return requested_; }
    bool Active() const override { return descriptor_ >= 0; }
    const std::string& InactiveReason() const override { return reason_; }
    WaitHandle Handle() const override { return WaitHandle{descriptor_}; }

    bool WaitForChange(std::uint32_t milliseconds) const override {
        if (descriptor_ < 0) {
            return false;
        }
        pollfd entry{descriptor_, POLLIN, 0};
        return ::poll(&entry, 1, static_cast<int>(milliseconds)) > 0;
    }

    bool TakeChanges() override {
        bool changed = false;
        bool lookAgain = false;  // the top folder went, or its parent saw a name come
        bool walkAgain = false;  // events were lost
        while (descriptor_ >= 0) {
            const ssize_t length = ::read(descriptor_, buffer_.data(), buffer_.size());
            if (length < 0 && errno == EINTR) {
                continue;
            }
            if (length <= 0) {
                break;  // EAGAIN: nothing more waits
            }
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer_.data() + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                Take(*event, changed, lookAgain, walkAgain);
            }
        }
        if (lookAgain) {
            changed = Reestablish() || changed;
        } else if (walkAgain) {
            WatchTree(folder_);
        }
        return changed;
    }

  private:
    static constexpr const char* WatchesLimitFile = "/proc/sys/fs/inotify/max_user_watches";
    static constexpr const char* InstancesLimitFile = "/proc/sys/fs/inotify/max_user_instances";

    void Take(const inotify_event& event, bool& changed, bool& lookAgain, bool& walkAgain) {
        if (event.mask & IN_Q_OVERFLOW) {
            changed = walkAgain = true;
            return;
        }
        if (event.wd == parentWatch_) {
            lookAgain = true;
            return;
        }
        const auto watched = folders_.find(event.wd);
        if (watched == folders_.end()) {
            return;  // left over from a watch already given up
        }
        const std::string folder = watched->second;
        if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            if (folder == folder_) {
                changed = lookAgain = true;
            } else if (event.mask & IN_IGNORED) {
                folders_.erase(watched);
            }
            return;
        }
        changed = true;
        if (!(event.mask & IN_ISDIR) || event.len == 0) {
            return;
        }
        const std::string path = Join(folder, event.name);
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            WatchTree(path);
        } else if (event.mask & IN_MOVED_FROM) {
            // Moved out of the tree or renamed inside it: its watches would go on reporting
            // from the old place under the old names.
            ForgetTree(path);
        }
    }

    // The top folder came, went or was replaced: all watches are set anew. True when the top
    // folder exists now.
    bool Reestablish() {
        for (;;) {
            ForgetTree(folder_);
            RemoveParentWatch();
            if (IsFolder(folder_)) {
                WatchTree(folder_);
                return true;
            }
            std::string parent = ParentOf(folder_);
            while (parent != "/" && parent != "." && !IsFolder(parent)) {
                parent = ParentOf(parent);
            }
            if (!AddWatch(parent, ParentEvents, parentWatch_)) {
                return false;
            }
            // Made between the test above and the watch: its creation was not seen.
            if (!IsFolder(folder_)) {
                return false;
            }
        }
    }

    // Watches the folder and every folder below it. Each folder is watched before it is read,
    // so a folder made meanwhile is seen either way.
    void WatchTree(const std::string& top) {
        std::vector<std::string> pending{top};
        while (!pending.empty() && descriptor_ >= 0) {
            const std::string folder = std::move(pending.back());
            pending.pop_back();
            int watch = -1;
            // Links to folders are not walked by the listing, so not watched either.
            const std::uint32_t events =
                folder == folder_ ? TreeEvents : TreeEvents | IN_DONT_FOLLOW;
            if (!AddWatch(folder, events, watch)) {
                continue;
            }
            folders_[watch] = folder;
            const posix::Directory directory(::opendir(folder.c_str()));
            if (!directory) {
                continue;  // unreadable: the check reports it
            }
            while (const dirent* entry = ::readdir(directory.get())) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                    continue;
                }
                const std::string path = Join(folder, entry->d_name);
                struct stat status {};
                const bool isFolder =
                    entry->d_type == DT_DIR ||
                    (entry->d_type == DT_UNKNOWN && ::lstat(path.c_str(), &status) == 0 &&
                     S_ISDIR(status.st_mode));
                if (isFolder) {
                    pending.push_back(path);
                }
            }
        }
    }

    // False when the folder cannot be watched; at a limit the whole watch is switched off.
    bool AddWatch(const std::string& folder, std::uint32_t events, int& watch) {
        const std::size_t count = folders_.size() + (parentWatch_ >= 0 ? 1 : 0);
        if (options_.watchLimit != 0 && count >= options_.watchLimit &&
            !IsWatched(folder, events)) {
            SwitchOff(LimitReachedText("max_user_watches", static_cast<long>(options_.watchLimit)));
            return false;
        }
        watch = ::inotify_add_watch(descriptor_, folder.c_str(), events);
        if (watch >= 0) {
            return true;
        }
        const int code = errno;
        if (code == ENOSPC) {
            SwitchOff(LimitReachedText("max_user_watches", ReadSystemLimit(WatchesLimitFile)));
        } else if (code == ENOMEM) {
            SwitchOff(std::string("inotify: ") + std::strerror(code));
        }
        // Otherwise gone meanwhile, or unreadable: nothing to watch there.
        return false;
    }

    bool IsWatched(const std::string& folder, std::uint32_t events) const {
        if (events == ParentEvents) {
            return false;
        }
        for (const auto& [watch, path] : folders_) {
            if (path == folder) {
                return true;
            }
        }
        return false;
    }

    void ForgetTree(const std::string& top) {
        const std::string below = top == "/" ? top : top + "/";
        for (auto entry = folders_.begin(); entry != folders_.end();) {
            if (entry->second == top || entry->second.rfind(below, 0) == 0) {
                ::inotify_rm_watch(descriptor_, entry->first);
                entry = folders_.erase(entry);
            } else {
                ++entry;
            }
        }
    }

    void RemoveParentWatch() {
        if (parentWatch_ >= 0) {
            ::inotify_rm_watch(descriptor_, parentWatch_);
            parentWatch_ = -1;
        }
    }

    // A tree watched in part would miss changes without anyone knowing: all or nothing.
    void SwitchOff(const std::string& reason) {
        reason_ = reason;
        CloseDescriptor();
    }

    void CloseDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
        folders_.clear();
        parentWatch_ = -1;
    }

    std::string requested_;
    std::string folder_;
    ChangeWatchOptions options_;
    int descriptor_ = -1;
    std::map<int, std::string> folders_;
    int parentWatch_ = -1;
    std::string reason_;
    // Room for many events per read; the kernel never splits one.
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
};

}  // namespace

std::unique_ptr<ChangeWatch> WatchChanges(const std::string& folder,
                                          const ChangeWatchOptions& options) {
    return std::make_unique<InotifyWatch>(folder, options);
}

}  // namespace platform
