// The host app's side of the shared store: writing, showing and removing the suite's values.
#pragma once

#include <filesystem>
#include <string>

#include "platform/host/output/file_io.hpp"

namespace host {

enum class StoredKind { data, string };

// Sets `key` in the suite's binary property list, creating folders and file and keeping the
// other keys. Throws InputError with a one-line reason on failure.
void writeStoreValue(const std::filesystem::path& plist, const std::string& key,
                     const std::string& bytes, StoredKind kind,
                     Durability durability = Durability::flushed);
// A suite holding only `key` with `bytes` as data, as the binary property list the platform
// writes; for stores of the host's own that nobody else writes.
std::string suiteHoldingData(const std::string& key, const std::string& bytes);
// Removes `key`; true when it was there.
bool removeStoreValue(const std::filesystem::path& plist, const std::string& key,
                      Durability durability = Durability::flushed);
// The value under `key` as JSON: {"type":"data","bytes":...,"utf8":...} and the like,
// or {"type":null} when absent.
std::string describeStoreValue(const std::filesystem::path& plist, const std::string& key);

}  // namespace host
