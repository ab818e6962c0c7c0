#include "platform/foundation/user_defaults.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

#include "platform/foundation/platform_context.hpp"
#include "platform/foundation/property_list.hpp"
#include "platform/foundation/property_list_check.hpp"

namespace foundation {

namespace {

const char* typeName(plist_type type) {
    switch (type) {
        case PLIST_DATA:
            return "data";
        case PLIST_STRING:
            return "string";
        case PLIST_UINT:
            return "integer";
        case PLIST_REAL:
            return "real";
        case PLIST_BOOLEAN:
            return "boolean";
        case PLIST_DICT:
            return "dictionary";
        case PLIST_ARRAY:
            return "array";
        case PLIST_DATE:
            return "date";
        default:
            return "other";
    }
}

}  // namespace

std::optional<UserDefaults> UserDefaults::make(const std::string& suiteName) {
    if (suiteName.empty() || suiteName.find('/') != std::string::npos || suiteName == "." ||
        suiteName == "..")
        return std::nullopt;
    const auto& context = currentContext();
    if (context.memorySuites) {
        const auto found = context.memorySuites->find(suiteName);
        if (found != context.memorySuites->end())
            return UserDefaults("memory:" + suiteName,
                                std::make_shared<const std::string>(found->second));
    }
    // Plain string joins: the store is opened on every request.
    std::string path = context.root().string();
    path.reserve(path.size() + 2 * suiteName.size() + 32);
    path += '/';
    path += suiteName;
    path += "/Library/Preferences/";
    path += suiteName;
    path += ".plist";
    return UserDefaults(std::move(path), nullptr);
}

std::filesystem::path UserDefaults::plistPath(const std::filesystem::path& root,
                                              const std::string& suiteName) {
    return root / suiteName / "Library" / "Preferences" / (suiteName + ".plist");
}

std::optional<Data> UserDefaults::data(const std::string& key) const {
    StoreReading local;
    StoreReading& reading = currentContext().storeReading ? *currentContext().storeReading : local;
    reading = StoreReading{};
    reading.path = path_;
    reading.key = key;
    if (memory_) {
        readDataValue(*memory_, key, reading);
    } else {
        // A FIFO, a device, a folder or an oversized file is nothing stored, found without
        // waiting.
        auto file = readRegularFile(path_, PropertyListLimits{}.maxBytes);
        if (file.status == BoundedRead::Status::missing) {
            reading.status = StoreReading::Status::missing;
            return std::nullopt;
        }
        if (file.status == BoundedRead::Status::refused) {
            reading.status = StoreReading::Status::refused;
            reading.why = file.why;
            return std::nullopt;
        }
        readDataValue(file.bytes, key, reading);
    }
    if (reading.status != StoreReading::Status::data) return std::nullopt;
    return reading.bytes;
}

void readDataValue(std::string_view bytes, const std::string& key, StoreReading& reading) {
    // The parser's memory, time and stack grow with what it is given; it only sees bytes that
    // keep the store's bounds.
    if (auto problem = propertyListProblem(bytes)) {
        reading.status = StoreReading::Status::notPropertyList;
        reading.why = *problem;
        return;
    }
    plist_t parsed = nullptr;
    // A failed parse leaves the root null; both the binary and the XML form are taken.
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    PlistPtr root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
        reading.status = StoreReading::Status::notPropertyList;
        reading.why = "not a property list dictionary";
        return;
    }
    plist_t value = plist_dict_get_item(root.get(), key.c_str());
    if (value == nullptr) {
        reading.status = StoreReading::Status::noValue;
        return;
    }
    if (plist_get_node_type(value) != PLIST_DATA) {
        reading.status = StoreReading::Status::notData;
        reading.valueType = typeName(plist_get_node_type(value));
        return;
    }
    char* buffer = nullptr;
    std::uint64_t length = 0;
    plist_get_data_val(value, &buffer, &length);
    // An empty data value gives no buffer and a length of 0: it is still a data value.
    reading.status = StoreReading::Status::data;
    reading.bytes.clear();
    if (buffer != nullptr) {
        reading.bytes.assign(reinterpret_cast<const std::uint8_t*>(buffer),
                             reinterpret_cast<const std::uint8_t*>(buffer) + length);
        std::free(buffer);
    }
}

std::optional<Data> dataValueInPropertyList(std::string_view bytes, const std::string& key) {
    StoreReading reading;
    readDataValue(bytes, key, reading);
    if (reading.status != StoreReading::Status::data) return std::nullopt;
    return std::move(reading.bytes);
}

std::filesystem::path containerRoot() {
    return currentContext().root();
}

}  // namespace foundation
