#include "platform/host/output/file_io.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace host {

namespace {

InputError systemError(const std::string& what, int error) {
    return InputError(what + ": " + std::strerror(error));
}

// A write past the file-size limit must fail with EFBIG, as a full disk fails with ENOSPC, and
// not end the process halfway through a replacement.
void ignoreFileSizeSignal() {
    static const bool ignored = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

std::string temporaryName(const std::filesystem::path& target) {
    return target.string() + ".tmp-" + std::to_string(::getpid());
}

// Flushes a folder's entries, so that a rename inside it survives a crash.
int syncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    // Some file systems cannot flush a folder; the rename has happened all the same.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    ::close(fd);
    return error;
}

}  // namespace

bool writeAll(int fd, std::string_view bytes, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, std::size_t maxBytes, std::string& bytes, int& error) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) return true;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            error = EFBIG;
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

std::filesystem::path followLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) +
                                 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0) throw systemError("cannot follow " + current.string(), errno);
        const std::filesystem::path link(std::string(buffer.data(), static_cast<std::size_t>(n)));
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    throw systemError("cannot follow " + path.string(), ELOOP);
}

void replaceFile(const std::filesystem::path& path, std::string_view bytes, Durability durability) {
    ignoreFileSizeSignal();
    const std::filesystem::path target = followLinks(path);
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        throw InputError("cannot replace " + target.string() + ": not a regular file");
    if (durability == Durability::scratch) {
        // Only this process reads it, between writes: rewritten in place and cut to its new
        // length, with neither a rename nor an emptying, which some file systems flush like a sync.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) throw systemError("cannot write " + target.string(), errno);
        int error = 0;
        bool ok = writeAll(fd, bytes, error);
        if (ok && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
            error = errno;
            ok = false;
        }
        if (::close(fd) != 0 && ok) error = errno;
        if (!ok || error != 0) throw systemError("cannot write " + target.string(), error);
        return;
    }
    const std::string temp = temporaryName(target);
    ::unlink(temp.c_str());  // one of ours from a process that had this number before
    // An existing file's copy is made readable by its owner alone, given the file's owner and
    // then its mode, all before a byte is written: the data is never readable by anyone the
    // file itself does not let read it. A new file is made with the mode it keeps.
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666);
    if (fd < 0) throw systemError("cannot write " + temp, errno);
    int error = 0;
    bool ok = true;
    if (existed) {
        // The owner first: a change of owner may clear the mode's set-id bits.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);  // a group we belong to
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            error = errno;
            ok = false;
        }
    }
    ok = ok && writeAll(fd, bytes, error);
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        throw systemError("cannot write " + target.string(), error);
    }
    if (int e = syncFolder(target.parent_path()); e != 0)
        throw systemError("cannot flush " + target.parent_path().string(), e);
}

void removeStaleTemporaries(const std::filesystem::path& path) {
    const std::filesystem::path target = followLinks(path);
    const std::string prefix = target.filename().string() + ".tmp-";
    std::error_code ec;
    std::filesystem::directory_iterator it(
        target.parent_path().empty() ? "." : target.parent_path(), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || name.size() == prefix.size() ||
            name.size() > prefix.size() + 9)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // A writer that still runs may be writing it; only the leftovers of the dead go.
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

FileLock::FileLock(const std::filesystem::path& path) {
    const std::string lockPath = followLinks(path).string() + ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) throw systemError("cannot open the lock " + lockPath, errno);
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd_);
        throw systemError("cannot lock " + lockPath, error);
    }
}

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    ::close(fd_);
}

StagedFolder::StagedFolder(const std::filesystem::path& target, std::string last)
    : last_(std::move(last)) {
    target_ = std::filesystem::absolute(target).lexically_normal();
    if (!target_.has_filename()) target_ = target_.parent_path();
    if (target_ == target_.root_path())
        throw InputError("cannot build output in " + target_.string());
    std::error_code ec;
    std::filesystem::create_directories(target_.parent_path(), ec);
    if (ec)
        throw InputError("cannot create " + target_.parent_path().string() + ": " + ec.message());
    if (std::filesystem::exists(target_, ec) && !std::filesystem::is_directory(target_, ec))
        throw InputError("cannot write into " + target.string() + ": not a folder");
    // Beside the target, so that the moves at the end are renames within one file system.
    staging_ = target_.parent_path() /
               ("." + target_.filename().string() + ".tmp-" + std::to_string(::getpid()));
    std::filesystem::remove_all(staging_, ec);
    if (::mkdir(staging_.c_str(), 0777) != 0)
        throw systemError("cannot create " + staging_.string(), errno);
}

StagedFolder::~StagedFolder() {
    std::error_code ec;
    std::filesystem::remove_all(staging_, ec);
}

void StagedFolder::commit() {
    std::error_code ec;
    std::filesystem::create_directories(target_, ec);
    if (ec) throw InputError("cannot create " + target_.string() + ": " + ec.message());
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(staging_)) {
        if (entry.path().filename() == last_)
            files.push_back(entry.path());
        else
            files.insert(files.begin(), entry.path());
    }
    for (const auto& file : files) {
        const auto to = target_ / file.filename();
        if (::rename(file.c_str(), to.c_str()) == 0) continue;
        if (errno != EXDEV) throw systemError("cannot move " + to.string() + " into place", errno);
        // The target is a mount point of its own: copied in whole instead.
        replaceFile(to, readFileArgument(file.string(), SIZE_MAX));
    }
    committed_ = true;
}

namespace {

// A file argument opened for reading: "-" is the process's standard input (descriptor 0). A pipe
// or a process substitution is read like any file; only a folder is refused.
int openArgument(const std::string& path) {
    int fd = 0;
    if (path != "-") {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) throw systemError("cannot read " + path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        if (fd != 0) ::close(fd);
        throw InputError("cannot read " + path + ": it is a folder, not a file");
    }
    return fd;
}

}  // namespace

std::string readFileArgument(const std::string& path, std::size_t maxBytes) {
    const int fd = openArgument(path);
    std::string bytes;
    int error = 0;
    readAll(fd, maxBytes, bytes, error);
    if (fd != 0) ::close(fd);
    const std::string name = path == "-" ? "standard input" : path;
    if (error == EFBIG)
        throw InputError("cannot read " + name + ": larger than " + std::to_string(maxBytes >> 20) +
                         " MB");
    if (error != 0) throw systemError("cannot read " + name, error);
    return bytes;
}

// ---- Arguments ----------------------------------------------------------------------------------

namespace {

std::istream* gStandardInput = &std::cin;

}  // namespace

StandardInputScope::StandardInputScope(std::istream& in) : previous_(gStandardInput) {
    gStandardInput = &in;
}

StandardInputScope::~StandardInputScope() {
    gStandardInput = previous_;
}

std::string readInputArgument(const std::string& path) {
    // "-" from a stream the caller handed over is read from it; otherwise through the file
    // reader, which takes pipes and process substitutions and says when a path is a folder.
    if (path == "-" && gStandardInput != &std::cin) {
        std::string bytes((std::istreambuf_iterator<char>(*gStandardInput)),
                          std::istreambuf_iterator<char>());
        if (gStandardInput->bad()) throw InputError("cannot read standard input");
        return bytes;
    }
    return readFileArgument(path);
}

InputLines::InputLines(const std::string& path, std::size_t maxLine)
    : name_(path == "-" ? "standard input" : path), maxLine_(maxLine) {
    if (path == "-" && gStandardInput != &std::cin) {
        stream_ = gStandardInput;
        return;
    }
    fd_ = openArgument(path);
}

InputLines::~InputLines() {
    if (fd_ > 0) ::close(fd_);
}

bool InputLines::fill() {
    buffer_.erase(0, at_);
    at_ = 0;
    char chunk[65536];
    std::size_t got = 0;
    if (stream_ != nullptr) {
        stream_->read(chunk, sizeof chunk);
        got = static_cast<std::size_t>(stream_->gcount());
        if (stream_->bad()) throw InputError("cannot read " + name_);
    } else {
        ssize_t n = 0;
        do {
            n = ::read(fd_, chunk, sizeof chunk);
        } while (n < 0 && errno == EINTR);
        if (n < 0) throw systemError("cannot read " + name_, errno);
        got = static_cast<std::size_t>(n);
    }
    buffer_.append(chunk, got);
    return got > 0;
}

std::optional<InputLines::Line> InputLines::next() {
    for (;;) {
        auto newline = buffer_.find('\n', at_);
        while (newline == std::string::npos && !end_) {
            if (buffer_.size() - at_ > maxLine_)
                throw InputError(name_ + ":" + std::to_string(number_ + 1) +
                                 ": a line longer than " + std::to_string(maxLine_ >> 10) + " KiB");
            const std::size_t searched = buffer_.size() - at_;
            end_ = !fill();
            newline = buffer_.find('\n', at_ + searched);
        }
        if (newline == std::string::npos && at_ == buffer_.size()) return std::nullopt;
        const std::size_t stop = newline == std::string::npos ? buffer_.size() : newline;
        std::string_view line(buffer_.data() + at_, stop - at_);
        at_ = newline == std::string::npos ? stop : stop + 1;
        if (number_ == std::numeric_limits<int>::max())
            throw InputError(name_ + ": more than " + std::to_string(number_) + " lines");
        ++number_;
        if (line.size() > maxLine_)
            throw InputError(name_ + ":" + std::to_string(number_) + ": a line longer than " +
                             std::to_string(maxLine_ >> 10) + " KiB");
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos) return Line{number_, line};
    }
}

ScratchFile::ScratchFile() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
    std::string pattern = (folder / "quillon-scratch-XXXXXX").string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw systemError("cannot create a temporary file in " + folder.string(), errno);
    ::unlink(pattern.c_str());
}

ScratchFile::~ScratchFile() {
    ::close(fd_);
}

void ScratchFile::append(std::string_view bytes) {
    // Only appends move the file's offset: reads go by pread.
    int error = 0;
    if (!writeAll(fd_, bytes, error)) throw systemError("cannot write a temporary file", error);
    size_ += bytes.size();
}

std::size_t ScratchFile::read(std::uint64_t offset, char* into, std::size_t size) const {
    std::size_t done = 0;
    while (done < size && offset + done < size_) {
        const ssize_t n = ::pread(fd_, into + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw systemError("cannot read a temporary file", errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void ScratchFile::copyTo(std::ostream& out) const {
    std::vector<char> chunk(std::size_t{1} << 16);
    for (std::uint64_t at = 0; at < size_;) {
        const std::size_t n = read(at, chunk.data(), chunk.size());
        if (n == 0) throw InputError("a temporary file was cut short");
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        at += n;
    }
}

std::filesystem::path outputFolder(const std::string& path) {
    if (path.empty()) throw UsageError("--out needs a folder");
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path, ec)) throw InputError("cannot create " + path);
    return path;
}

}  // namespace host
