#include "platform/host/check/tree_layout.hpp"

#include <map>

#include "platform/host/check/tree_diff.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/toolkit/tree_read.hpp"

namespace host {

namespace {

using Json = nlohmann::json;
using Pointer = Json::json_pointer;
using namespace toolkit;

constexpr const char* kFrameKey = "layoutFrame";

Json frameValue(const Rect& r) {
    return Json::array(
        {json::points(r.x), json::points(r.y), json::points(r.width), json::points(r.height)});
}

std::optional<Rect> frameOf(const Json& value) {
    if (!value.is_array() || value.size() != 4) return std::nullopt;
    return Rect{value[0].get<double>(), value[1].get<double>(), value[2].get<double>(),
                value[3].get<double>()};
}

// "12,30 40×14": numbers to a thousandth of a point, without trailing zeros.
std::string frameText(const std::optional<Rect>& r) {
    if (!r) return "none";
    const auto n = [](double v) { return json::points(v).dump(); };
    return n(r->x) + "," + n(r->y) + " " + n(r->width) + "×" + n(r->height);
}

}  // namespace

ReadTree readViewTree(const nlohmann::json& tree) {
    const Pointer root;
    ReadTree out;
    try {
        const std::string type =
            tree.is_object() && tree.contains("type") && tree["type"].is_string()
                ? tree["type"].get<std::string>()
                : std::string();
        const auto view = [&](const Json& holder, const char* key, const Pointer& at) {
            return viewFromJson(treeMember(holder, key, at), at / key, &out.where);
        };
        if (type == "DynamicIslandCompact") {
            out.content.presentation = ActivityPresentation::compact;
            out.content.view = view(tree, "leading", root);
            out.content.trailing = view(tree, "trailing", root);
        } else if (type == "DynamicIslandExpanded") {
            out.content.presentation = ActivityPresentation::expanded;
            const Json& regions = treeList(tree, "regions", root);
            for (std::size_t i = 0; i < regions.size(); ++i) {
                const Pointer at = root / "regions" / i;
                out.content.regions.push_back(
                    {treeName<widgetkit::DynamicIslandExpandedRegionPosition>(
                         treeMember(regions[i], "region", at), at / "region"),
                     treeNumber(treeMember(regions[i], "priority", at), at / "priority"),
                     view(regions[i], "content", at)});
            }
        } else {
            out.content.view = viewFromJson(tree, root, &out.where);
        }
    } catch (const TreeReadError& e) {
        throw InputError(e.what());
    }
    return out;
}

nlohmann::json withLayoutFrames(const nlohmann::json& tree, const LayoutPlace& place) {
    ReadTree read = readViewTree(tree);
    const bool island = read.content.presentation == ActivityPresentation::compact ||
                        read.content.presentation == ActivityPresentation::expanded;
    if (place.family && island)
        throw InputError(
            "a tree of the Dynamic Island is laid out as a presentation, not in a "
            "widget family");
    if (!island && !place.family) {
        if (place.presentation == ActivityPresentation::compact ||
            place.presentation == ActivityPresentation::expanded)
            throw InputError("a tree of the " + std::string(toString(place.presentation)) +
                             " island holds its parts (as activity --format tree prints it)");
        read.content.presentation = place.presentation;
    }
    const auto placed = place.family && !island
                            ? layoutWidget(read.content.view, *place.family, place.options)
                            : layoutActivity(read.content, place.options);
    return withFrames(tree, read.where, placed);
}

nlohmann::json withFrames(const nlohmann::json& tree, const toolkit::TreePlaces& where,
                          const std::vector<PlacedView>& placed) {
    std::map<const Node*, const Pointer*> pointers;
    for (const auto& [node, pointer] : where) pointers.emplace(node, &pointer);
    Json out = tree;
    for (const auto& p : placed) {
        const auto found = pointers.find(p.node);
        if (found == pointers.end()) continue;
        Json& view = out[*found->second];
        // A node's first element is its outermost one.
        if (!view.contains(kFrameKey)) view[kFrameKey] = frameValue(p.frame);
    }
    return out;
}

std::vector<FrameChange> layoutChanges(const nlohmann::json& a, const nlohmann::json& b,
                                       const LayoutPlace& place) {
    const Json x = withLayoutFrames(a, place), y = withLayoutFrames(b, place);
    std::vector<FrameChange> out;
    const auto collect = [&](const Json& from, const Json& to, const std::string& prefix) {
        for (const auto& c : diffTrees(from, to))
            if (c.kind == TreeChange::Kind::changed && c.member == kFrameKey)
                out.push_back({prefix + c.path, frameOf(c.from), frameOf(c.to),
                               c.path.find("GeometryReader > ") != std::string::npos});
    };
    // The island's regions are not views of one tree: each region's content is laid out and
    // compared on its own, by its place in the list.
    if (x.value("type", Json()) == "DynamicIslandExpanded" &&
        y.value("type", Json()) == "DynamicIslandExpanded" && x["regions"].is_array() &&
        y["regions"].is_array()) {
        for (std::size_t i = 0; i < std::min(x["regions"].size(), y["regions"].size()); ++i)
            collect(x["regions"][i]["content"], y["regions"][i]["content"],
                    "DynamicIslandExpanded > regions[" + std::to_string(i) + "] > ");
    } else {
        collect(x, y, "");
    }
    return out;
}

std::string describeFrameChanges(const std::vector<FrameChange>& changes) {
    std::string out;
    for (const auto& c : changes)
        out += c.path + ": frame " + frameText(c.from) + " → " + frameText(c.to) +
               (c.probed ? " (in a GeometryReader: as printed for its probe size)" : "") + "\n";
    return out;
}

nlohmann::json frameChangesAsJson(const std::vector<FrameChange>& changes) {
    const auto rect = [](const std::optional<Rect>& r) {
        if (!r) return Json();
        return Json{{"x", json::points(r->x)},
                    {"y", json::points(r->y)},
                    {"width", json::points(r->width)},
                    {"height", json::points(r->height)}};
    };
    Json out = Json::array();
    for (const auto& c : changes) {
        Json j{{"change", "frame"}, {"path", c.path}, {"from", rect(c.from)}, {"to", rect(c.to)}};
        if (c.probed) j["probe"] = true;
        out.push_back(std::move(j));
    }
    return out;
}

std::vector<FrameChange> frameChangesFromJson(const nlohmann::json& changes) {
    const auto rect = [](const Json& r) -> std::optional<Rect> {
        if (!r.is_object()) return std::nullopt;
        return Rect{r.value("x", 0.0), r.value("y", 0.0), r.value("width", 0.0),
                    r.value("height", 0.0)};
    };
    std::vector<FrameChange> out;
    if (!changes.is_array()) return out;
    for (const auto& c : changes)
        if (c.is_object() && c.value("change", "") == "frame")
            out.push_back({c.value("path", ""), rect(c.value("from", Json())),
                           rect(c.value("to", Json())), c.value("probe", false)});
    return out;
}

}  // namespace host
