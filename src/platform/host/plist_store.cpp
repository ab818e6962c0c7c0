#include "platform/host/plist_store.hpp"

#include <plist/plist.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/foundation/property_list.hpp"

namespace host {

namespace {

using foundation::PlistPtr;

// The suite's dictionary, or a new one when there is no file yet.
PlistPtr loadDictionary(const std::filesystem::path& plist) {
    std::error_code ec;
    if (!std::filesystem::exists(plist, ec)) return PlistPtr(plist_new_dict());
    if (!std::filesystem::is_regular_file(plist, ec))
        throw std::runtime_error(plist.string() + " is not a regular file");
    std::ifstream in(plist, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + plist.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return PlistPtr(plist_new_dict());
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    PlistPtr root(parsed);
    // Never overwrite what we cannot read: the other keys would be lost.
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        throw std::runtime_error(plist.string() +
                                 " exists but is not a property list dictionary; remove it first");
    return root;
}

void saveDictionary(const std::filesystem::path& plist, plist_t dict) {
    std::error_code ec;
    std::filesystem::create_directories(plist.parent_path(), ec);
    if (ec)
        throw std::runtime_error("cannot create " + plist.parent_path().string() + ": " +
                                 ec.message());
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(dict, &bin, &length);
    if (bin == nullptr) throw std::runtime_error("cannot encode the property list");
    std::unique_ptr<char, decltype(&std::free)> owned(bin, &std::free);
    // Written beside the target and renamed, so a reader never sees half a file.
    auto tmp = plist;
    tmp += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bin, length);
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, plist, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("cannot replace " + plist.string());
    }
}

bool validUtf8(const std::string& s) {
    try {
        (void)nlohmann::json(s).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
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
                     const std::string& bytes, StoredKind kind) {
    PlistPtr dict = loadDictionary(plist);
    plist_t value = kind == StoredKind::data ? plist_new_data(bytes.data(), bytes.size())
                                             : plist_new_string(bytes.c_str());
    if (kind == StoredKind::string && bytes.find('\0') != std::string::npos) {
        plist_free(value);
        throw std::runtime_error("a string value cannot hold a NUL byte");
    }
    plist_dict_set_item(dict.get(), key.c_str(), value);
    saveDictionary(plist, dict.get());
}

bool removeStoreValue(const std::filesystem::path& plist, const std::string& key) {
    std::error_code ec;
    if (!std::filesystem::exists(plist, ec)) return false;
    PlistPtr dict = loadDictionary(plist);
    if (plist_dict_get_item(dict.get(), key.c_str()) == nullptr) return false;
    plist_dict_remove_item(dict.get(), key.c_str());
    saveDictionary(plist, dict.get());
    return true;
}

std::string describeStoreValue(const std::filesystem::path& plist, const std::string& key) {
    nlohmann::ordered_json out;
    out["suite"] = plist.string();
    PlistPtr dict = loadDictionary(plist);
    plist_t value = plist_dict_get_item(dict.get(), key.c_str());
    if (value == nullptr) {
        out["type"] = nullptr;
        return out.dump();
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
    return out.dump();
}

}  // namespace host
