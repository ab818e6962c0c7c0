// A reference picture carries the request it was drawn from, in a text chunk of its PNG
// ("request", JSON): the subject, its record or state, and every setting of the phone. Two
// requests compared name each setting that changed.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/check/suite.hpp"
#include "platform/host/cli/bundle.hpp"
#include "platform/host/draw/request.hpp"

namespace host {

// The request a target was drawn from, each setting as text under its name ("text size"), and
// the picture's size in points.
nlohmann::ordered_json requestRecord(const SuiteTarget& target, const DrawRequest& request,
                                     const Picture& picture);

// The PNG with the request in a text chunk after its header.
std::string withRequest(const std::string& png, const nlohmann::ordered_json& request);

// A reference as read: its PNG without the request's chunk, and the request when it has one
// that reads.
struct StoredPicture {
    std::string png;
    std::optional<nlohmann::ordered_json> request;
};
StoredPicture splitRequest(const std::string& png);

// A PNG's size in pixels, from its header.
std::optional<std::pair<int, int>> pngSize(const std::string& png);

struct SettingChange {
    std::string setting, from, to;
};
// The settings that differ between two requests, in the order a request lists them.
std::vector<SettingChange> requestChanges(const nlohmann::ordered_json& from,
                                          const nlohmann::ordered_json& to);
// "text size large → accessibility1; device 6.1-island 393×852 → 4.7 375×667: 364×170 → 321×148
// pt": the size in points follows a change of device.
std::string describeRequestChanges(const std::vector<SettingChange>& changes);
// [{"setting":..,"old":..,"new":..}]
nlohmann::json requestChangesAsJson(const std::vector<SettingChange>& changes);

}  // namespace host
