// Helpers for asserting on view trees through their JSON form.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/toolkit/tree_json.hpp"
#include "support/test_support.hpp"

namespace quillon::testing {

using Json = nlohmann::json;

inline Json tree(const toolkit::View& view, toolkit::Size probe = {100, 100}) {
    return Json::parse(toolkit::toJson(view, -1, probe));
}

// Every node of a tree, depth first, with what holds it.
inline void walk(const Json& node, const std::function<void(const Json&)>& visit) {
    if (!node.is_object()) return;
    visit(node);
    for (const char* child : {"content", "body", "label", "currentValueLabel"})
        if (node.contains(child)) walk(node[child], visit);
    if (node.contains("children"))
        for (const auto& c : node["children"]) walk(c, visit);
}

inline std::vector<Json> nodesOfType(const Json& root, const std::string& type) {
    std::vector<Json> found;
    walk(root, [&](const Json& n) {
        if (n.value("type", "") == type) found.push_back(n);
    });
    return found;
}

inline std::vector<std::string> texts(const Json& root) {
    std::vector<std::string> out;
    for (const auto& n : nodesOfType(root, "Text")) out.push_back(n["text"].get<std::string>());
    return out;
}

// Compares with a recorded tree under tests/system/widget/golden; QW_UPDATE_GOLDEN=1 re-records.
inline void expectGolden(const Json& actual, const std::string& name) {
    const std::string path = std::string(QW_SOURCE_DIR) + "/tests/system/widget/golden/" + name;
    if (std::getenv("QW_UPDATE_GOLDEN") != nullptr) {
        testing_support::writeFile(path, actual.dump(1) + "\n");
        return;
    }
    const std::string recorded = testing_support::readFile(path);
    ASSERT_FALSE(recorded.empty())
        << "no golden tree " << path << " (record with QW_UPDATE_GOLDEN=1)";
    EXPECT_EQ(actual, Json::parse(recorded)) << actual.dump(1);
}

}  // namespace quillon::testing
