// A folder's own files, reached only through the folder: each name is opened relative to the
// folder's descriptor without following a symbolic link, so that nothing outside the folder is
// read, written or removed however its entries are made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

class FolderFiles {
  public:
    // Opens `folder` (created first when `create`; when not, a folder that does not exist holds
    // no files); throws InputError when it cannot.
    FolderFiles(const std::filesystem::path& folder, bool create);
    ~FolderFiles();
    FolderFiles(const FolderFiles&) = delete;
    FolderFiles& operator=(const FolderFiles&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The bytes of the regular file `name`; none when there is no entry of that name. Throws
    // InputError naming the file when it is a symbolic link or not a regular file, is larger
    // than `maxBytes`, or cannot be read.
    std::optional<std::string> read(const std::string& name, std::size_t maxBytes) const;

    // Whether the folder has a regular file `name` (a link is not one).
    bool hasFile(const std::string& name) const;

    // Replaces the regular file `name`, or creates it: written whole under a temporary name in
    // the folder, flushed, and renamed over it. A symbolic link or anything else of that name is
    // refused (InputError naming it), never followed or replaced.
    void write(const std::string& name, std::string_view bytes) const;

    // Removes the regular file `name`; throws InputError when it is anything else or cannot go.
    void remove(const std::string& name) const;

    // The names of the folder's regular files, sorted.
    std::vector<std::string> regularFiles() const;

    // The device and inode of the entry `name` (a link's own), when there is one.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> identity(const std::string& name) const;

  private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace host
