// UserDefaults(suiteName:): an app group's shared key-value store, read from its property list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

using Data = std::vector<std::uint8_t>;

class UserDefaults {
  public:
    // None when the suite name cannot name a store (empty, or holding a path separator).
    static std::optional<UserDefaults> make(const std::string& suiteName);

    // The bytes of a data value; none when the key is absent, holds another type, or the store
    // cannot be read. The store is read anew on every call.
    std::optional<Data> data(const std::string& key) const;

    const std::string& path() const { return path_; }

    // Where a suite's property list lives under a container root.
    static std::filesystem::path plistPath(const std::filesystem::path& root,
                                           const std::string& suiteName);

  private:
    explicit UserDefaults(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// The data value under `key` in the bytes of a property list (binary or XML); none when the bytes
// are not a dictionary property list or the value is not data.
std::optional<Data> dataValueInPropertyList(std::string_view bytes, const std::string& key);

// The host's root folder of app-group containers.
void setContainerRoot(std::filesystem::path root);
std::filesystem::path containerRoot();

}  // namespace foundation
