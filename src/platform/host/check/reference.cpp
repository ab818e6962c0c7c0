#include "platform/host/check/reference.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/toolkit/environment.hpp"
#include "platform/toolkit/font.hpp"

namespace host {

namespace {

using Json = nlohmann::ordered_json;
using nlohmann::ordered_json;

constexpr const char* kKeyword = "request";
const std::string kSignature = "\x89PNG\r\n\x1a\n";

std::uint32_t crc32(const std::string& bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t number(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

void putNumber(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

std::string hexColour(const toolkit::Color& c) {
    char text[8];
    const auto channel = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    std::snprintf(text, sizeof text, "#%02X%02X%02X", channel(c.red()), channel(c.green()),
                  channel(c.blue()));
    return text;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string size(double w, double h) {
    return number(w) + "×" + number(h);
}

// A value as the change lines show it.
std::string shown(const Json& v) {
    if (v.is_null()) return "none";
    if (v.is_string()) return v.get<std::string>();
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

ordered_json requestRecord(const SuiteTarget& target, const DrawRequest& request,
                           const Picture& picture) {
    ordered_json r;
    r[target.widget ? "family" : "presentation"] = target.target;
    // The record or state as JSON when it is (so that a change names its field), else as text.
    const std::string& input = *target.input;
    const Json parsed = Json::parse(input, nullptr, false);
    r[target.widget ? "record" : "state"] = parsed.is_discarded() ? Json(input) : parsed;
    const auto& s = request.settings;
    const auto& d = request.draw;
    const auto& look = d.appearance;
    r["time"] = s.nowText.empty() ? "the machine's clock" : s.nowText;
    r["time zone"] = s.zoneName.empty() ? "the machine's zone" : s.zoneName;
    r["system"] = s.osVersion.text();
    r["device"] = d.device->name + " " + size(d.device->screen.width, d.device->screen.height);
    r["scale"] = number(d.scale);
    r["rendering"] = std::string(toolkit::toString(look.renderingMode));
    r["tint"] = hexColour(look.tint);
    r["colour scheme"] = std::string(toolkit::toString(look.colorScheme));
    r["text size"] = std::string(toolkit::toString(look.dynamicTypeSize));
    r["wallpaper"] = look.wallpaper ? hexColour(*look.wallpaper) : "the default";
    r["size"] = size(picture.points.width, picture.points.height) + " pt";
    return r;
}

std::string withRequest(const std::string& png, const ordered_json& request) {
    // After the signature and the header chunk (8 + 25 bytes).
    if (png.size() < 33 || png.compare(0, 8, kSignature) != 0) return png;
    std::string data = "tEXt" + std::string(kKeyword) + '\0' +
                       request.dump(-1, ' ', true, Json::error_handler_t::replace);
    std::string chunk;
    putNumber(chunk, static_cast<std::uint32_t>(data.size() - 4));
    chunk += data;
    putNumber(chunk, crc32(data));
    return png.substr(0, 33) + chunk + png.substr(33);
}

StoredPicture splitRequest(const std::string& png) {
    StoredPicture out{png, std::nullopt};
    if (png.size() < 8 || png.compare(0, 8, kSignature) != 0) return out;
    const std::string prefix = std::string(kKeyword) + '\0';
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = number(png, at);
        if (length > png.size() - at - 12) return out;  // a broken chunk: left to the decoder
        const std::size_t whole = length + 12;
        if (png.compare(at + 4, 4, "tEXt") == 0 && length >= prefix.size() &&
            png.compare(at + 8, prefix.size(), prefix) == 0) {
            const Json request = Json::parse(
                png.substr(at + 8 + prefix.size(), length - prefix.size()), nullptr, false);
            out.png = png.substr(0, at) + png.substr(at + whole);
            if (request.is_object()) out.request = request;
            return out;
        }
        if (png.compare(at + 4, 4, "IDAT") == 0) return out;  // text before the pixels only
        at += whole;
    }
    return out;
}

std::optional<std::pair<int, int>> pngSize(const std::string& png) {
    if (png.size() < 24 || png.compare(0, 8, kSignature) != 0 || png.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    const auto w = number(png, 16), h = number(png, 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return std::nullopt;
    return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
}

std::vector<SettingChange> requestChanges(const Json& from, const Json& to) {
    std::vector<SettingChange> out;
    if (!from.is_object() || !to.is_object()) return out;
    const auto compare = [&](const std::string& name, const Json& a, const Json& b) {
        if (a == b) return;
        // A record's or a state's fields one by one.
        if (a.is_object() && b.is_object()) {
            for (auto it = b.begin(); it != b.end(); ++it)
                if (!a.contains(it.key()) || a[it.key()] != it.value())
                    out.push_back({name + " " + it.key(),
                                   a.contains(it.key()) ? shown(a[it.key()]) : "none",
                                   shown(it.value())});
            for (auto it = a.begin(); it != a.end(); ++it)
                if (!b.contains(it.key()))
                    out.push_back({name + " " + it.key(), shown(*it), "none"});
            return;
        }
        out.push_back({name, shown(a), shown(b)});
    };
    for (auto it = to.begin(); it != to.end(); ++it)
        compare(it.key(), from.contains(it.key()) ? from[it.key()] : Json(), it.value());
    for (auto it = from.begin(); it != from.end(); ++it)
        if (!to.contains(it.key())) compare(it.key(), it.value(), Json());
    return out;
}

std::string describeRequestChanges(const std::vector<SettingChange>& changes) {
    const SettingChange* size = nullptr;
    bool device = false;
    for (const auto& c : changes) {
        if (c.setting == "size") size = &c;
        device |= c.setting == "device";
    }
    std::string out;
    for (const auto& c : changes) {
        if (c.setting == "size" && device) continue;
        if (!out.empty()) out += "; ";
        out += c.setting + " " + c.from + " → " + c.to;
        if (c.setting == "device" && size) {
            const auto points = [](std::string s) {
                return s.size() > 3 && s.ends_with(" pt") ? s.substr(0, s.size() - 3) : s;
            };
            out += ": " + points(size->from) + " → " + size->to;
        }
    }
    return out;
}

nlohmann::json requestChangesAsJson(const std::vector<SettingChange>& changes) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& c : changes)
        out.push_back({{"setting", c.setting}, {"old", c.from}, {"new", c.to}});
    return out;
}

}  // namespace host
