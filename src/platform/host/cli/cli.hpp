// The errors that end a host request, and options as given: the host's vocabulary, below every
// other room.
#pragma once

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

// Options as given, by name without dashes, as text: the host settings on a command line, a
// suite's settings, a preview query's parameters.
using OptionValues = std::map<std::string, std::string>;

}  // namespace host
