// Accessibility elements from a printed view tree.
#include "platform/host/draw/accessibility.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/host/cli/cli.hpp"

namespace host {

namespace {

using nlohmann::ordered_json;

// Every text inside, in order, joined by ", " as the reader joins combined children.
void textsIn(const ordered_json& node, std::string& out) {
    if (node.is_array()) {
        for (const auto& child : node) textsIn(child, out);
        return;
    }
    if (!node.is_object()) return;
    if (node.value("type", "") == "Text" && node.contains("text")) {
        if (!out.empty()) out += ", ";
        out += node["text"].get<std::string>();
        return;
    }
    for (const auto& [name, child] : node.items())
        if (child.is_object() || child.is_array()) textsIn(child, out);
}

// "flame.fill" is read "flame"; "fork.knife" "fork knife".
std::string symbolLabel(const std::string& name) {
    static const char* const kVariants[] = {"fill", "circle", "square", "slash", "badge"};
    std::string label;
    std::size_t from = 0;
    while (from <= name.size()) {
        const auto dot = name.find('.', from);
        const std::string word = name.substr(from, dot == std::string::npos ? dot : dot - from);
        bool variant = false;
        for (const char* v : kVariants) variant = variant || (word == v && !label.empty());
        if (!variant && !word.empty()) label += (label.empty() ? "" : " ") + word;
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return label;
}

double numberIn(const ordered_json& value) {
    return value.is_number() ? value.get<double>() : std::nan("");
}

// `node`'s member `key`, null when it has none (a const object's [] must not be asked for a
// missing key).
ordered_json memberOf(const ordered_json& node, const char* key) {
    return node.contains(key) ? node[key] : ordered_json();
}

std::string percent(double share) {
    return std::to_string(std::lround(std::clamp(share, 0.0, 1.0) * 100)) + "%";
}

void collect(const ordered_json& node, std::vector<AccessibilityElement>& out) {
    if (node.is_array()) {
        for (const auto& child : node) collect(child, out);
        return;
    }
    if (!node.is_object()) return;
    const std::string type = node.value("type", "");
    if (type == "Text") {
        out.push_back({node.value("text", ""), "", {"staticText"}});
        return;
    }
    if (type == "Label") {
        const auto& title = node.contains("title") ? node["title"] : ordered_json();
        out.push_back({title.is_object() ? title.value("text", "") : "", "", {"staticText"}});
        return;
    }
    if (type == "Image") {
        out.push_back({symbolLabel(node.value("systemName", "")), "", {"image"}});
        return;
    }
    if (type == "Gauge") {
        std::string label;
        textsIn(node.contains("label") ? node["label"] : ordered_json(), label);
        if (label.empty()) textsIn(memberOf(node, "currentValueLabel"), label);
        const double lower = numberIn(memberOf(node, "lowerBound"));
        const double upper = numberIn(memberOf(node, "upperBound"));
        const double value = numberIn(memberOf(node, "value"));
        double share = (value - lower) / (upper - lower);
        // As the gauge draws it: an empty range is full when the value is past it.
        if (!std::isfinite(share)) share = value > upper ? 1 : 0;
        out.push_back({label, percent(share), {}});
        return;
    }
    if (type == "ProgressView") {
        std::string label;
        textsIn(node.contains("label") ? node["label"] : ordered_json(), label);
        const double value = numberIn(memberOf(node, "value"));
        const double total = numberIn(memberOf(node, "total"));
        // As the bar draws it: a total not above zero, or no number at all, is empty.
        double share = value / total;
        if (!(total > 0) || std::isnan(share)) share = 0;
        out.push_back({label, percent(share), {}});
        return;
    }
    // What a view is read before what is put behind or in front of it.
    if (type == "backgroundView" || type == "overlay") {
        if (node.contains("content")) collect(node["content"], out);
        if (node.contains("view")) collect(node["view"], out);
        return;
    }
    for (const auto& [name, child] : node.items())
        if (child.is_object() || child.is_array()) collect(child, out);
}

}  // namespace

std::vector<AccessibilityElement> accessibilityElements(const std::string& treeJson) {
    const auto tree = ordered_json::parse(treeJson, nullptr, false);
    if (tree.is_discarded()) throw InputError("the view tree is not JSON");
    std::vector<AccessibilityElement> out;
    collect(tree, out);
    return out;
}

std::string accessibilityJSON(const std::string& treeJson) {
    ordered_json elements = ordered_json::array();
    for (const auto& e : accessibilityElements(treeJson))
        elements.push_back(
            ordered_json{{"label", e.label}, {"value", e.value}, {"traits", e.traits}});
    return ordered_json{{"elements", std::move(elements)}}.dump(
        -1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace host
