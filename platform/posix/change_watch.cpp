// inotify watches one folder, not a tree: every folder of the tree gets a watch of its own, new
// folders get theirs as their creation is read, and a queue overflow (events lost, new folders
// among them perhaps) walks the tree again. The watches count against a per-user limit of the
// whole machine; reaching it switches the watch off rather than leaving part of the tree unseen.
// The watches follow inodes, not names: a link re-pointed, a folder put in the top folder's place
// or a parent renamed leaves them on the old folder without a word. So the folders above the top
// folder are watched too (their own removal or move, and in the top folder's parent what comes
// and goes under its name), and any of that sets all watches anew.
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
#include <utility>
#include <vector>

#include "handles.h"
#include "platform/change_watch.h"

namespace platform {
namespace {

constexpr std::uint32_t TreeEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Every folder above the top folder: its own removal or move takes the top folder along.
constexpr std::uint32_t AncestorEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The top folder's parent, or while the top folder is missing its nearest existing parent: the
// name on the path below it made, removed or replaced (a link re-pointed by rename, too).
constexpr std::uint32_t PathEntryEvents =
    AncestorEvents | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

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

// Which of the machine's inotify limits a refusal hit, and the value to raise it to.
WatchRefusal LimitReached(const char* setting, long limit) {
    const long suggested = limit > 0 ? limit * 2 : 524288;
    return {.reason = ChangeWatchRefusal::LimitReached,
            .facts = {.subject = std::string("fs.inotify.") + setting,
                      .details = {std::to_string(limit), std::to_string(suggested)},
                      .code = 0,
                      .systemText = {}}};
}

WatchRefusal NotifierFailed(int code) {
    return {
        .reason = ChangeWatchRefusal::NotifierFailed,
        .facts = {.subject = {}, .details = {}, .code = code, .systemText = std::strerror(code)}};
}

class InotifyWatch final : public ChangeWatch {
  public:
    InotifyWatch(const std::string& folder, const ChangeWatchOptions& options)
        : requested_(folder), folder_(WithoutTrailingSlashes(folder)), options_(options) {
        descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (descriptor_ < 0) {
            const int code = errno;
            SwitchOff(code == EMFILE
                          ? LimitReached("max_user_instances", ReadSystemLimit(InstancesLimitFile))
                          : NotifierFailed(code));
            return;
        }
        Reestablish();
    }
    ~InotifyWatch() override { CloseDescriptor(); }
    InotifyWatch(const InotifyWatch&) = delete;
    InotifyWatch& operator=(const InotifyWatch&) = delete;

    const std::string& Folder() const override { return requested_; }
    bool Active() const override { return descriptor_ >= 0; }
    const WatchRefusal& Refusal() const override { return refusal_; }
    WaitHandle Handle() const override { return WaitHandle{descriptor_}; }

    bool WaitForChange(std::uint32_t milliseconds) const override {
        if (descriptor_ < 0) {
            return false;
        }
        pollfd entry{descriptor_, POLLIN, 0};
        return ::poll(&entry, 1, static_cast<int>(milliseconds)) > 0;
    }

    std::uint64_t BookkeepingSteps() const override { return steps_; }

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
        if (const auto guard = guards_.find(event.wd); guard != guards_.end()) {
            // Events under other names in the parent (a busy /tmp, say) concern others.
            if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) ||
                (event.len > 0 && guard->second == event.name)) {
                lookAgain = true;
            }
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
                Unrecord(watched);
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
            RemoveGuards();
            const bool present = IsFolder(folder_);
            if (!GuardPath()) {
                return false;
            }
            if (present) {
                WatchTree(folder_);
                return descriptor_ >= 0;
            }
            // Made between the test above and the guards: its creation was not seen.
            if (!IsFolder(folder_)) {
                return false;
            }
        }
    }

    // Watches the folders above the top folder: the nearest existing one also for the name below
    // it on the path (the top folder's own, or the first one missing), the others ("/" excepted,
    // it is never removed or moved) for their own removal or move. False when switched off.
    bool GuardPath() {
        bool entryWatched = false;
        for (std::string child = folder_; child != "/" && child != ".";) {
            const std::string parent = ParentOf(child);
            if (IsFolder(parent)) {
                const bool entry = !entryWatched;
                entryWatched = true;
                int watch = -1;
                if ((entry || parent != "/") &&
                    AddWatch(parent, entry ? PathEntryEvents : AncestorEvents, watch)) {
                    guards_[watch] = entry ? child.substr(child.find_last_of('/') + 1) : "";
                } else if (descriptor_ < 0) {
                    return false;
                }
            }
            child = parent;
        }
        return true;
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
            Record(watch, folder);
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
        // The stand-in counts the tree's folders; the few above it count against the system's.
        const std::size_t count = folders_.size();
        if (options_.watchLimit != 0 && count >= options_.watchLimit &&
            !IsWatched(folder, events)) {
            SwitchOff(LimitReached("max_user_watches", static_cast<long>(options_.watchLimit)));
            return false;
        }
        watch = ::inotify_add_watch(descriptor_, folder.c_str(), events);
        if (watch >= 0) {
            return true;
        }
        const int code = errno;
        if (code == ENOSPC) {
            SwitchOff(LimitReached("max_user_watches", ReadSystemLimit(WatchesLimitFile)));
        } else if (code == ENOMEM) {
            SwitchOff(NotifierFailed(code));
        }
        // Otherwise gone meanwhile, or unreadable: nothing to watch there.
        return false;
    }

    bool IsWatched(const std::string& folder, std::uint32_t events) const {
        return events != PathEntryEvents && events != AncestorEvents && paths_.contains(folder);
    }

    // Both directions are kept: the events name the watch, a rename names the path. A rename
    // then costs what it moved (a range of paths), never a walk over every watch of the tree.
    void Record(int watch, const std::string& folder) {
        ++steps_;
        const auto previous = folders_.find(watch);
        if (previous != folders_.end() && previous->second != folder) {
            paths_.erase(previous->second);  // the same folder under a second name (a bind mount)
        }
        folders_[watch] = folder;
        paths_[folder] = watch;
    }

    void Unrecord(std::map<int, std::string>::iterator watched) {
        ++steps_;
        const auto path = paths_.find(watched->second);
        if (path != paths_.end() && path->second == watched->first) {
            paths_.erase(path);
        }
        folders_.erase(watched);
    }

    void ForgetTree(const std::string& top) {
        const std::string below = top == "/" ? top : top + "/";
        const auto forget = [this](std::map<std::string, int>::iterator entry) {
            ++steps_;
            ::inotify_rm_watch(descriptor_, entry->second);
            folders_.erase(entry->second);
            return paths_.erase(entry);
        };
        if (const auto exact = paths_.find(top); exact != paths_.end()) {
            forget(exact);
        }
        // Every path below top sorts right after top + "/", together.
        for (auto entry = paths_.lower_bound(below);
             entry != paths_.end() && entry->first.starts_with(below);) {
            entry = forget(entry);
        }
    }

    void RemoveGuards() {
        for (const auto& [watch, name] : guards_) {
            ::inotify_rm_watch(descriptor_, watch);
        }
        guards_.clear();
    }

    // A tree watched in part would miss changes without anyone knowing: all or nothing.
    void SwitchOff(WatchRefusal refusal) {
        refusal_ = std::move(refusal);
        CloseDescriptor();
    }

    void CloseDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
        folders_.clear();
        paths_.clear();
        guards_.clear();
    }

    std::string requested_;
    std::string folder_;
    ChangeWatchOptions options_;
    int descriptor_ = -1;
    std::map<int, std::string> folders_;  // watch -> folder of the tree
    std::map<std::string, int> paths_;    // folder of the tree -> watch
    // Watches above the tree -> the name below them that leads to the top folder ("" where only
    // the folder's own removal or move counts).
    std::map<int, std::string> guards_;
    std::uint64_t steps_ = 0;
    WatchRefusal refusal_;
    // Room for many events per read; the kernel never splits one.
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
};

}  // namespace

std::unique_ptr<ChangeWatch> WatchChanges(const std::string& folder,
                                          const ChangeWatchOptions& options) {
    return std::make_unique<InotifyWatch>(folder, options);
}

}  // namespace platform
