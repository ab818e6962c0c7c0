#include "platform/foundation/user_defaults.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>

namespace foundation {

namespace {

// The platform's preferences files are small; anything larger is not a store we wrote.
constexpr std::uintmax_t kMaxPlistBytes = 64u << 20;

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxPlistBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::mutex& rootMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::filesystem::path>& rootSlot() {
    static std::optional<std::filesystem::path> root;
    return root;
}

}  // namespace

std::optional<UserDefaults> UserDefaults::make(const std::string& suiteName) {
    if (suiteName.empty() || suiteName.find('/') != std::string::npos || suiteName == "." ||
        suiteName == "..")
        return std::nullopt;
    return UserDefaults(plistPath(containerRoot(), suiteName));
}

std::filesystem::path UserDefaults::plistPath(const std::filesystem::path& root,
                                              const std::string& suiteName) {
    return root / suiteName / "Library" / "Preferences" / (suiteName + ".plist");
}

std::optional<Data> UserDefaults::data(const std::string& key) const {
    auto bytes = readWholeFile(path_);
    if (!bytes || bytes->empty()) return std::nullopt;
    plist_t parsed = nullptr;
    // A failed parse leaves the root null; both the binary and the XML form are taken.
    plist_from_memory(bytes->data(), static_cast<std::uint32_t>(bytes->size()), &parsed);
    PlistPtr root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    plist_t value = plist_dict_get_item(root.get(), key.c_str());
    if (value == nullptr || plist_get_node_type(value) != PLIST_DATA) return std::nullopt;
    char* buffer = nullptr;
    std::uint64_t length = 0;
    plist_get_data_val(value, &buffer, &length);
    // An empty data value gives no buffer and a length of 0: it is still a data value.
    Data result;
    if (buffer != nullptr) {
        result.assign(reinterpret_cast<const std::uint8_t*>(buffer),
                      reinterpret_cast<const std::uint8_t*>(buffer) + length);
        std::free(buffer);
    }
    return result;
}

void setContainerRoot(std::filesystem::path root) {
    std::lock_guard lock(rootMutex());
    rootSlot() = std::move(root);
}

std::filesystem::path containerRoot() {
    std::lock_guard lock(rootMutex());
    auto& root = rootSlot();
    if (!root) {
        if (const char* env = std::getenv("QUILLON_CONTAINER"); env && *env) {
            root = env;
        } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
            root = std::filesystem::path(xdg) / "quillon-widgets" / "containers";
        } else {
            const char* home = std::getenv("HOME");
            root = std::filesystem::path(home && *home ? home : ".") / ".local" / "share" /
                   "quillon-widgets" / "containers";
        }
    }
    return *root;
}

}  // namespace foundation
