#include "platform/host/store/plist_store.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "platform/foundation/property_list_check.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/output/file_io.hpp"

#include "platform/foundation/property_list.hpp"

namespace host {

namespace {

using foundation::PlistPtr;

// The suite's dictionary, or a new one when there is no file yet. The bytes pass the reader's
// own bounds first, so the writer can neither hang on nor be exhausted by the file.
PlistPtr loadDictionary(const std::filesystem::path& plist) {
    const auto file =
        foundation::readRegularFile(plist.string(), foundation::PropertyListLimits{}.maxBytes);
    if (file.status == foundation::BoundedRead::Status::missing) return PlistPtr(plist_new_dict());
    if (file.status == foundation::BoundedRead::Status::refused)
        throw InputError("cannot read " + plist.string() + ": " + file.why);
    if (file.bytes.empty()) return PlistPtr(plist_new_dict());
    // Never overwrite what we cannot read: the other keys would be lost.
    if (auto problem = foundation::propertyListProblem(file.bytes))
        throw InputError(plist.string() + " is not a property list the widget can read (" +
                         *problem + "); remove it first");
    plist_t parsed = nullptr;
    plist_from_memory(file.bytes.data(), static_cast<std::uint32_t>(file.bytes.size()), &parsed);
    PlistPtr root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        throw InputError(plist.string() +
                         " exists but is not a property list dictionary; remove it first");
    return root;
}

// The suite as the binary property list the platform writes, refused when the widget's reader
// would not take it: a store the widget cannot read shows only the default record.
std::string encodeDictionary(plist_t dict) {
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(dict, &bin, &length);
    if (bin == nullptr) throw InputError("cannot encode the property list");
    std::unique_ptr<char, decltype(&std::free)> owned(bin, &std::free);
    std::string bytes(bin, length);
    if (auto problem = foundation::propertyListProblem(bytes))
        throw InputError("the suite would no longer be readable by the widget (" + *problem +
                         "); nothing was written");
    return bytes;
}

// A read-modify-write of the suite under its lock: another writer's change to another key is
// never lost between our read and our rename.
template <class Change>
auto updateSuite(const std::filesystem::path& plist, Durability durability, Change change) {
    std::error_code ec;
    std::filesystem::create_directories(plist.parent_path(), ec);
    if (ec) throw InputError("cannot create " + plist.parent_path().string() + ": " + ec.message());
    const auto target = followLinks(plist);
    FileLock lock(target);
    removeStaleTemporaries(target);
    PlistPtr dict = loadDictionary(target);
    const bool changed = change(dict.get());
    if (changed) replaceFile(target, encodeDictionary(dict.get()), durability);
    return changed;
}

// Well-formed UTF-8: no overlong form, no surrogate, nothing past U+10FFFF.
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (s.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string base64(const std::string& in) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                     (static_cast<unsigned char>(in[i + 1]) << 8) |
                     static_cast<unsigned char>(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    if (i < in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

void writeStoreValue(const std::filesystem::path& plist, const std::string& key,
                     const std::string& bytes, StoredKind kind, Durability durability) {
    // A string value is text: the platform stores it as UTF-8 or UTF-16, so bytes that are not
    // UTF-8 would be written as something the reader refuses, taking every key with them.
    if (kind == StoredKind::string && bytes.find('\0') != std::string::npos)
        throw InputError("a string value cannot hold a NUL byte");
    if (kind == StoredKind::string && !validUtf8(bytes))
        throw InputError("a string value must be valid UTF-8");
    updateSuite(plist, durability, [&](plist_t dict) {
        plist_t value = kind == StoredKind::data ? plist_new_data(bytes.data(), bytes.size())
                                                 : plist_new_string(bytes.c_str());
        plist_dict_set_item(dict, key.c_str(), value);
        return true;
    });
}

std::string suiteHoldingData(const std::string& key, const std::string& bytes) {
    PlistPtr dict(plist_new_dict());
    plist_dict_set_item(dict.get(), key.c_str(), plist_new_data(bytes.data(), bytes.size()));
    return encodeDictionary(dict.get());
}

bool removeStoreValue(const std::filesystem::path& plist, const std::string& key,
                      Durability durability) {
    const auto file = foundation::readRegularFile(followLinks(plist).string(), 0);
    if (file.status == foundation::BoundedRead::Status::missing) return false;
    return updateSuite(plist, durability, [&](plist_t dict) {
        if (plist_dict_get_item(dict, key.c_str()) == nullptr) return false;
        plist_dict_remove_item(dict, key.c_str());
        return true;
    });
}

std::string describeStoreValue(const std::filesystem::path& plist, const std::string& key) {
    nlohmann::ordered_json out;
    out["suite"] = plist.string();
    PlistPtr dict = loadDictionary(followLinks(plist));
    plist_t value = plist_dict_get_item(dict.get(), key.c_str());
    if (value == nullptr) {
        out["type"] = nullptr;
        return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    switch (plist_get_node_type(value)) {
        case PLIST_DATA: {
            char* buf = nullptr;
            std::uint64_t len = 0;
            plist_get_data_val(value, &buf, &len);
            std::string bytes = buf ? std::string(buf, len) : std::string();
            std::free(buf);
            out["type"] = "data";
            out["length"] = bytes.size();
            if (validUtf8(bytes))
                out["utf8"] = bytes;
            else
                out["base64"] = base64(bytes);
            break;
        }
        case PLIST_STRING: {
            char* buf = nullptr;
            plist_get_string_val(value, &buf);
            out["type"] = "string";
            out["value"] = buf ? std::string(buf) : std::string();
            std::free(buf);
            break;
        }
        case PLIST_UINT:
            out["type"] = "integer";
            break;
        case PLIST_REAL:
            out["type"] = "real";
            break;
        case PLIST_BOOLEAN:
            out["type"] = "boolean";
            break;
        case PLIST_DICT:
            out["type"] = "dictionary";
            break;
        case PLIST_ARRAY:
            out["type"] = "array";
            break;
        case PLIST_DATE:
            out["type"] = "date";
            break;
        default:
            out["type"] = "other";
            break;
    }
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace host
