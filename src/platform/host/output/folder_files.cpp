#include "platform/host/output/folder_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/cli/cli.hpp"
#include "platform/host/output/file_io.hpp"

namespace host {

namespace {

std::string reason(int error) {
    if (error == ELOOP || error == EMLINK)
        return "is a symbolic link (a reference is the folder's own file)";
    return std::strerror(error);
}

}  // namespace

FolderFiles::FolderFiles(const std::filesystem::path& folder, bool create) : path_(folder) {
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) throw InputError("cannot create " + folder.string() + ": " + ec.message());
    }
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that is not there holds no files; it is made when one is written.
    if (fd_ < 0 && !(errno == ENOENT && !create))
        throw InputError("cannot open " + folder.string() + ": " + std::strerror(errno));
}

FolderFiles::~FolderFiles() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> FolderFiles::read(const std::string& name, std::size_t maxBytes) const {
    const std::string shown = (path_ / name).string();
    if (fd_ < 0) return std::nullopt;
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw InputError(shown + " " +
                         (errno == ELOOP ? reason(errno) : "cannot be read: " + reason(errno)));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw InputError(shown + " is not a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        throw InputError(shown + " is larger than " + std::to_string(maxBytes >> 20) + " MB");
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    int error = 0;
    const bool read = readAll(fd, maxBytes, bytes, error);
    ::close(fd);
    if (read) return bytes;
    if (error == EFBIG)
        throw InputError(shown + " is larger than " + std::to_string(maxBytes >> 20) + " MB");
    throw InputError(shown + " cannot be read: " + std::strerror(error));
}

bool FolderFiles::hasFile(const std::string& name) const {
    struct stat info {};
    return fd_ >= 0 && ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}

void FolderFiles::write(const std::string& name, std::string_view bytes) const {
    const std::string shown = (path_ / name).string();
    if (fd_ < 0) throw InputError("cannot write " + shown + ": the folder does not exist");
    struct stat info {};
    if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode)) throw InputError(shown + " " + reason(ELOOP));
        if (!S_ISREG(info.st_mode)) throw InputError(shown + " is not a regular file");
    }
    const std::string temp = "." + name + ".tmp-" + std::to_string(::getpid());
    ::unlinkat(fd_, temp.c_str(), 0);
    const int fd =
        ::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw InputError("cannot write " + shown + ": " + std::strerror(errno));
    int error = 0;
    writeAll(fd, bytes, error);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // rename never follows a link at the new name: it would replace the link itself.
    if (error == 0 && ::renameat(fd_, temp.c_str(), fd_, name.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(fd_, temp.c_str(), 0);
        throw InputError("cannot write " + shown + ": " + std::strerror(error));
    }
    // Some file systems cannot flush a folder; the rename has happened all the same.
    (void)::fsync(fd_);
}

void FolderFiles::remove(const std::string& name) const {
    const std::string shown = (path_ / name).string();
    if (fd_ < 0) throw InputError("cannot remove " + shown + ": the folder does not exist");
    struct stat info {};
    if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throw InputError("cannot remove " + shown + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw InputError("cannot remove " + shown + ": not a regular file");
    if (::unlinkat(fd_, name.c_str(), 0) != 0)
        throw InputError("cannot remove " + shown + ": " + std::strerror(errno));
}

std::vector<std::string> FolderFiles::regularFiles() const {
    std::vector<std::string> out;
    if (fd_ < 0) return out;
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return out;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return out;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (hasFile(name)) out.push_back(name);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> FolderFiles::identity(
    const std::string& name) const {
    struct stat info {};
    if (fd_ < 0 || ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(info.st_dev, info.st_ino);
}

}  // namespace host
