// Watching files for changes with inotify, by their folders: the store and the files a person
// edits are replaced by rename, which a watch on the file itself would lose after the first save.
// The path is followed, not the folder it led to at first: a folder on the way that is renamed
// or replaced is looked up again.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace host {

class FileWatch {
  public:
    // Calls `changed(i)` on the watch's own thread whenever `files[i]` is written, replaced,
    // created or removed. A folder that does not exist yet is waited for from its nearest
    // existing parent, so a store that is written for the first time is seen too. Throws
    // InputError when inotify cannot be used.
    FileWatch(std::vector<std::filesystem::path> files, std::function<void(std::size_t)> changed);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

  private:
    struct Watched {
        std::filesystem::path folder;
        std::string name;
        int descriptor = -1;
        bool atFolder = false;  // watching the file's own folder, not a parent waiting for it
        int error = 0;          // why the last watch could not be added
        // The folders above the one watched, each with the name on the way down to the file.
        std::vector<std::pair<int, std::string>> above;
    };

    // Watches the file's folder, or the nearest parent that exists, and the folders above it;
    // true when the folder itself.
    bool arm(Watched& w);
    // Drops the watches no file uses any more.
    void prune(const std::vector<int>& before);
    void run();

    std::vector<Watched> files_;
    std::function<void(std::size_t)> changed_;
    int inotify_ = -1;
    int stop_ = -1;
    std::thread thread_;
};

}  // namespace host
