// Files the host writes and reads: whole replacements that never leave half a file, the store's
// writer lock, output folders built aside, and file arguments read whatever kind of file they are.
#pragma once

#include <istream>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/host/cli/cli.hpp"

namespace host {

// Every byte of `bytes` written to `fd`, through short writes and interruptions; false with the
// system's reason in `error` when one fails.
bool writeAll(int fd, std::string_view bytes, int& error);
// `fd` read to its end onto `bytes`; false with the reason in `error` (EFBIG past `maxBytes`).
bool readAll(int fd, std::size_t maxBytes, std::string& bytes, int& error);

// The file that `path` leads to through any symbolic links (the last one may not exist yet).
// Throws InputError on a loop of links.
std::filesystem::path followLinks(const std::filesystem::path& path);

// Replaces the file at `path`, through symbolic links, with `bytes`: written completely to a
// temporary name beside it, flushed to disk, renamed over it, and the folder flushed. An existing
// file keeps its mode and, where the system allows, its owner. On failure the old file is left
// byte for byte and InputError carries the system's reason. A scratch file, which only this
// process reads and nothing needs after it, is rewritten in place and not flushed.
enum class Durability { flushed, scratch };
void replaceFile(const std::filesystem::path& path, std::string_view bytes,
                 Durability durability = Durability::flushed);

// A file with no name in the temporary folder, readable and writable by this process alone and
// gone with the object: bytes appended, then read back from anywhere. Throws InputError when it
// cannot be made, written or read.
class ScratchFile {
  public:
    ScratchFile();
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    void append(std::string_view bytes);
    // Up to `size` bytes from `offset`; fewer only at the end.
    std::size_t read(std::uint64_t offset, char* into, std::size_t size) const;
    // Every byte, in order.
    void copyTo(std::ostream& out) const;
    std::uint64_t size() const { return size_; }

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Removes the temporary files of `path` that writers which no longer run left behind.
void removeStaleTemporaries(const std::filesystem::path& path);

// An exclusive advisory lock on a lock file beside `path`, held while the object lives, so that
// read-modify-write cycles of different processes take turns.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_ = -1;
};

// An output folder built aside: files are written under path(), and commit() moves them into
// the target folder, the file named `last` after all others, so that a failure before commit()
// leaves the target as it was. Files already in the target and not rewritten are kept.
class StagedFolder {
  public:
    explicit StagedFolder(const std::filesystem::path& target, std::string last = "index.html");
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    const std::filesystem::path& path() const { return staging_; }
    const std::filesystem::path& target() const { return target_; }
    void commit();

  private:
    std::filesystem::path target_;
    std::filesystem::path staging_;
    std::string last_;
    bool committed_ = false;
};

// The bytes of a file argument, or of standard input for "-": a regular file, a pipe or a
// process substitution alike. Throws InputError with one line (a folder is named as one)
// and refuses more than `maxBytes`.
std::string readFileArgument(const std::string& path, std::size_t maxBytes = std::size_t{64} << 20);

// The bytes of FILE, or of the request's standard input for "-"; throws InputError with one line.
std::string readInputArgument(const std::string& path);

// The lines of a file argument (or of the request's standard input for "-") read as they come:
// what is held is the longest line, never the whole input. Lines are numbered from 1; blank ones
// are skipped but counted, and a "\r" before the newline is dropped.
class InputLines {
  public:
    // Throws InputError when the file cannot be opened or is a folder.
    explicit InputLines(const std::string& path, std::size_t maxLine = std::size_t{1} << 20);
    ~InputLines();
    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    struct Line {
        int number;
        std::string_view text;  // lasts until the next call
    };
    // The next line that is not blank; none at the end. Throws InputError for a line longer than
    // the bound or a read that fails.
    std::optional<Line> next();
    // "standard input" or the path, for messages.
    const std::string& name() const { return name_; }

  private:
    bool fill();

    int fd_ = -1;
    std::istream* stream_ = nullptr;
    std::string name_;
    std::size_t maxLine_;
    std::string buffer_;
    std::size_t at_ = 0;
    int number_ = 0;
    bool end_ = false;
};

// The standard input of the request being served ("-" as a file argument); std::cin unless the
// caller of the host's entry hands another stream. Restored when the scope ends.
class StandardInputScope {
  public:
    explicit StandardInputScope(std::istream& in);
    ~StandardInputScope();
    StandardInputScope(const StandardInputScope&) = delete;
    StandardInputScope& operator=(const StandardInputScope&) = delete;

  private:
    std::istream* previous_;
};

// The folder named by --out, created; throws UsageError when empty, InputError when it cannot be
// made.
std::filesystem::path outputFolder(const std::string& path);

}  // namespace host
