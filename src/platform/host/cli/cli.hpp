// The errors that end a host request, options as given, and reading the files a command names.
#pragma once

#include <filesystem>
#include <istream>
#include <map>
#include <stdexcept>
#include <string>

namespace host {

// Bad usage: exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Bad input or a failed file: exit 1.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of FILE, or of the request's standard input for "-"; throws InputError with one line.
std::string readInputArgument(const std::string& path);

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

// Options as given, by name without dashes, as text: the host settings on a command line, a
// suite's settings, a preview query's parameters.
using OptionValues = std::map<std::string, std::string>;

}  // namespace host
