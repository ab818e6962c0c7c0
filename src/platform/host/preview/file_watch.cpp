#include "platform/host/preview/file_watch.hpp"

#include "platform/host/cli/cli.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace host {

namespace {

constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                        IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_MASK_ADD;
constexpr std::uint32_t kParentEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_MASK_ADD;
// Above the watched folder: a folder on the way to it renamed, removed or put in place.
constexpr std::uint32_t kAboveEvents =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MASK_ADD;

}  // namespace

FileWatch::FileWatch(std::vector<std::filesystem::path> files,
                     std::function<void(std::size_t)> changed)
    : changed_(std::move(changed)) {
    for (const auto& f : files) {
        const auto absolute = std::filesystem::absolute(f).lexically_normal();
        files_.push_back({absolute.parent_path(), absolute.filename().string(), -1, false, 0, {}});
    }
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) throw InputError(std::string("cannot watch files: ") + std::strerror(errno));
    stop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stop_ < 0) {
        close(inotify_);
        throw InputError(std::string("cannot watch files: ") + std::strerror(errno));
    }
    for (auto& w : files_) {
        arm(w);
        if (w.descriptor < 0) {
            const std::string why = std::strerror(w.error);
            close(stop_);
            close(inotify_);
            throw InputError("cannot watch " + w.folder.string() + ": " + why);
        }
    }
    thread_ = std::thread([this] { run(); });
}

FileWatch::~FileWatch() {
    const std::uint64_t one = 1;
    if (write(stop_, &one, sizeof one) < 0) {
        // The thread polls the descriptor; a full counter still wakes it.
    }
    thread_.join();
    close(stop_);
    close(inotify_);
}

bool FileWatch::arm(Watched& w) {
    const auto deepest = [&w] {
        std::filesystem::path folder = w.folder;
        std::error_code ec;
        while (!std::filesystem::is_directory(folder, ec) && folder.has_relative_path())
            folder = folder.parent_path();
        return folder;
    };
    // A folder made between the look and the watch would send its event to nobody: look again
    // once watching, until the two agree.
    for (std::filesystem::path folder = deepest();;) {
        w.atFolder = folder == w.folder;
        w.descriptor =
            inotify_add_watch(inotify_, folder.c_str(), w.atFolder ? kFolderEvents : kParentEvents);
        w.error = w.descriptor < 0 ? errno : 0;
        const auto now = deepest();
        if (now != folder) {
            folder = now;
            continue;
        }
        w.above.clear();
        for (auto at = folder; at.has_relative_path(); at = at.parent_path()) {
            const int above = inotify_add_watch(inotify_, at.parent_path().c_str(), kAboveEvents);
            if (above >= 0) w.above.emplace_back(above, at.filename().string());
        }
        return w.atFolder;
    }
}

void FileWatch::prune(const std::vector<int>& before) {
    for (const int wd : before) {
        bool used = false;
        for (const auto& w : files_) {
            used = used || w.descriptor == wd;
            for (const auto& [above, name] : w.above) used = used || above == wd;
        }
        if (!used) inotify_rm_watch(inotify_, wd);
    }
}

void FileWatch::run() {
    // Aligned as the kernel writes the records.
    alignas(struct inotify_event) char buffer[16 * 1024];
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        std::vector<bool> touched(files_.size(), false);
        std::vector<bool> rearm(files_.size(), false);
        for (;;) {
            const ssize_t length = read(inotify_, buffer, sizeof buffer);
            if (length <= 0) break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
                const bool overflow = (event->mask & IN_Q_OVERFLOW) != 0;
                const std::string name = event->len > 0 ? event->name : "";
                for (std::size_t i = 0; i < files_.size(); ++i) {
                    Watched& w = files_[i];
                    if (overflow) {
                        touched[i] = rearm[i] = true;
                        continue;
                    }
                    for (const auto& [above, child] : w.above)
                        if (event->wd == above && (name == child || (event->mask & IN_IGNORED)))
                            rearm[i] = true;
                    if (event->wd != w.descriptor) continue;
                    if (!w.atFolder || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
                        rearm[i] = true;
                    else if (name == w.name)
                        touched[i] = true;
                }
            }
        }
        std::vector<int> before;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (rearm[i]) {
                before.push_back(files_[i].descriptor);
                for (const auto& [above, name] : files_[i].above) before.push_back(above);
                const bool wasAtFolder = files_[i].atFolder;
                // The folder may have come with the file in it, or gone with it.
                if (arm(files_[i]) != wasAtFolder || files_[i].atFolder) touched[i] = true;
            }
        }
        prune(before);
        for (std::size_t i = 0; i < files_.size(); ++i)
            if (touched[i]) changed_(i);
    }
}

}  // namespace host
