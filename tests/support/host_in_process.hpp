// The host's entry called inside the test process, with the extension's bundle, arguments and
// streams: output is checked without starting a process. The running system version is looked up
// once per process: a picture of another version is drawn by a worker (the host program), but a
// test of what the bundle offers on another version runs the executable instead (runHost).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "entry/extension.hpp"
#include "platform/host/app/commands.hpp"
#include "support/test_support.hpp"

namespace testing_support {

// The words of a command line written for a shell: blanks separate words, and '...' quotes as
// shellQuoted writes it.
inline std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\'')
                quoted = false;
            else
                word += c;
        } else if (c == '\'') {
            quoted = inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

inline const host::HostBundle& extensionBundle() {
    // Requests of another system version go to workers: the host program itself.
    static const host::HostBundle bundle{&quillon::bundleWidgets, quillon::phoneAppSide(),
                                         QW_BINARY};
    return bundle;
}

// As runHost, in this process.
inline CommandResult runHostInProcess(const std::string& arguments, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = host::runHost(shellWords(arguments), extensionBundle(), out, err, in);
    return {status, out.str(), err.str()};
}

// The host program started as its own process with `arguments`, its standard output read up to
// the first line (a server prints its address there). `pid` is -1 when it could not start.
struct StartedHost {
    pid_t pid;
    std::string firstLine;
};
inline StartedHost startHost(std::vector<std::string> arguments) {
    int out[2];
    if (::pipe(out) != 0) return {-1, ""};
    arguments.insert(arguments.begin(), QW_BINARY);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(QW_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (child > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    return {child, line};
}

}  // namespace testing_support
