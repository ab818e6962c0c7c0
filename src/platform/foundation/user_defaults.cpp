#include "platform/foundation/user_defaults.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/foundation/property_list.hpp"
#include "platform/foundation/property_list_check.hpp"

namespace foundation {

namespace {

std::mutex& rootMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::filesystem::path>& rootSlot() {
    static std::optional<std::filesystem::path> root;
    return root;
}

std::string& rootText() {
    static std::string text;
    return text;
}

std::filesystem::path defaultRoot() {
    if (const char* env = std::getenv("QUILLON_CONTAINER"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "quillon-widgets" / "containers";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" /
           "quillon-widgets" / "containers";
}

}  // namespace

std::optional<UserDefaults> UserDefaults::make(const std::string& suiteName) {
    if (suiteName.empty() || suiteName.find('/') != std::string::npos || suiteName == "." ||
        suiteName == "..")
        return std::nullopt;
    // Plain string joins: the store is opened on every request.
    std::string path;
    {
        std::lock_guard lock(rootMutex());
        if (!rootSlot()) {
            rootSlot() = defaultRoot();
            rootText() = rootSlot()->string();
        }
        path = rootText();
    }
    path.reserve(path.size() + 2 * suiteName.size() + 32);
    path += '/';
    path += suiteName;
    path += "/Library/Preferences/";
    path += suiteName;
    path += ".plist";
    return UserDefaults(std::move(path));
}

std::filesystem::path UserDefaults::plistPath(const std::filesystem::path& root,
                                              const std::string& suiteName) {
    return root / suiteName / "Library" / "Preferences" / (suiteName + ".plist");
}

std::optional<Data> UserDefaults::data(const std::string& key) const {
    // A FIFO, a device, a folder or an oversized file is nothing stored, found without waiting.
    auto file = readRegularFile(path_, PropertyListLimits{}.maxBytes);
    if (file.status != BoundedRead::Status::read) return std::nullopt;
    return dataValueInPropertyList(file.bytes, key);
}

std::optional<Data> dataValueInPropertyList(std::string_view bytes, const std::string& key) {
    // The parser's memory, time and stack grow with what it is given; it only sees bytes that
    // keep the store's bounds.
    if (propertyListProblem(bytes)) return std::nullopt;
    plist_t parsed = nullptr;
    // A failed parse leaves the root null; both the binary and the XML form are taken.
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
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
    rootText() = root.string();
    rootSlot() = std::move(root);
}

std::filesystem::path containerRoot() {
    std::lock_guard lock(rootMutex());
    if (!rootSlot()) {
        rootSlot() = defaultRoot();
        rootText() = rootSlot()->string();
    }
    return *rootSlot();
}

}  // namespace foundation
