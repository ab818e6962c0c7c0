#include "platform/host/cli/cli.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/host/output/file_io.hpp"

namespace host {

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
    try {
        return readFileArgument(path);
    } catch (const std::runtime_error& e) {
        throw InputError(e.what());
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
