// Shared test helpers: temporary folders and files.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// A fresh folder removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct CommandResult {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the host executable with the given arguments (already shell-quoted as needed), feeding
// `input` on standard input.
CommandResult runHost(const std::string& arguments, const std::string& input = "");

std::string shellQuoted(const std::string& text);

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

}  // namespace testing_support
