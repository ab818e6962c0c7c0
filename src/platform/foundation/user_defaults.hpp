// UserDefaults(suiteName:): an app group's shared key-value store, read from its property list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

using Data = std::vector<std::uint8_t>;

class UserDefaults {
  public:
    // The suite under the calling request's container root (see PlatformContext); none when the
    // suite name cannot name a store (empty, or holding a path separator).
    static std::optional<UserDefaults> make(const std::string& suiteName);

    // The bytes of a data value; none when the key is absent, holds another type, or the store
    // cannot be read. The store is read anew on every call, and the reading noted in the
    // request's context when it asks for it.
    std::optional<Data> data(const std::string& key) const;

    const std::string& path() const { return path_; }

    // Where a suite's property list lives under a container root.
    static std::filesystem::path plistPath(const std::filesystem::path& root,
                                           const std::string& suiteName);

  private:
    UserDefaults(std::string path, std::shared_ptr<const std::string> memory)
        : path_(std::move(path)), memory_(std::move(memory)) {}
    std::string path_;
    std::shared_ptr<const std::string> memory_;  // a suite held in memory instead of a file
};

// The data value under `key` in the bytes of a property list (binary or XML); none when the bytes
// are not a dictionary property list or the value is not data.
std::optional<Data> dataValueInPropertyList(std::string_view bytes, const std::string& key);

struct StoreReading;
// The same, saying what was found when it is not data.
void readDataValue(std::string_view bytes, const std::string& key, StoreReading& reading);

// The calling request's root folder of app-group containers.
std::filesystem::path containerRoot();

}  // namespace foundation
