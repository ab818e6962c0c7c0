#include "platform/host/screens.hpp"

#include <filesystem>
#include <fstream>

#include "platform/host/cli.hpp"
#include "platform/host/file_io.hpp"

namespace host {

namespace {

const std::vector<Device>& devices() {
    static const std::vector<Device> all = {
        {"393x852", {158, 158}, {338, 158}, {338, 354}, {72, 72}, 371, 52.33, 230},
        {"430x932", {170, 170}, {364, 170}, {364, 382}, {76, 76}, 408, 62.33, 250},
    };
    return all;
}

}  // namespace

const Device& defaultDevice() {
    return devices().front();
}

const Device* deviceNamed(const std::string& name) {
    for (const auto& d : devices())
        if (d.name == name) return &d;
    return nullptr;
}

std::string deviceNames() {
    std::string names;
    for (const auto& d : devices()) names += (names.empty() ? "" : ", ") + d.name;
    return names;
}

const char* fileExtension(ImageFormat format) {
    return format == ImageFormat::svg ? ".svg" : ".png";
}

void savePicture(const std::string& path, const Picture& picture) {
    if (!picture.wrongFaces.empty())
        throw InputError(
            "text drawn in a face other than the one chosen: " + picture.wrongFaces.front() +
            " (are the fonts from scripts/setup.sh installed?)");
    writeOutput(path, picture.bytes);
}

void writeOutput(const std::string& path, const std::string& bytes) {
    // Written aside and renamed: a failure leaves the previous file as it was.
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    try {
        replaceFile(p, bytes);
    } catch (const std::runtime_error& e) {
        throw InputError(e.what());
    }
}

}  // namespace host
