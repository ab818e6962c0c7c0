// Differences between two view trees as JSON, each named by its place in the tree.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace host {

struct TreeChange {
    enum class Kind { changed, added, removed, moved };
    Kind kind = Kind::changed;
    std::string
        path;  // "VStack > children[0] > Text": the views from the root to the one concerned
    std::string member;   // for `changed`: the property ("text", "color.red"), or "type"
    nlohmann::json from;  // the old value (a view for removed and moved)
    nlohmann::json to;    // the new value (a view for added and moved)
    std::string movedTo;  // for `moved`: the path the view has in the new tree
};

// The changes that turn tree `a` into `b`, in tree order; none when they are equal. A view is a
// JSON object with a "type"; children in a list are paired by their type and text, so that one
// inserted view shows as added rather than as every later view changed.
std::vector<TreeChange> diffTrees(const nlohmann::json& a, const nlohmann::json& b);

// One line per change: `VStack[0] > Text: text "860" → "900"`.
std::string describeChanges(const std::vector<TreeChange>& changes);
// [{"change":"changed","path":..,"member":..,"from":..,"to":..}, ...]
nlohmann::json changesAsJson(const std::vector<TreeChange>& changes);

}  // namespace host
