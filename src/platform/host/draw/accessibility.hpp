// What a screen reader reads of a view: its accessibility elements in reading order, derived
// from the view's tree by the platform's default rules.
#pragma once

#include <string>
#include <vector>

namespace host {

struct AccessibilityElement {
    std::string label;
    std::string value;                // "" when the element has none
    std::vector<std::string> traits;  // "staticText", "image"
};

// The elements of a tree as drawHere prints it (a view's tree, or the island's compact and
// expanded forms). Texts are read as written; a label is read as its title, its icon hidden; a
// system image by its symbol's name; a gauge is one element, its label's text with its value as
// a percentage of its range, the texts inside it not read apart; shapes, colours and spacers are
// not read. Elements come in the order of the tree: stacks top to bottom and leading to
// trailing, which is the reading order of the layouts the toolkit makes.
std::vector<AccessibilityElement> accessibilityElements(const std::string& treeJson);

// {"elements":[{"label":..,"value":..,"traits":[..]}]} on one line.
std::string accessibilityJSON(const std::string& treeJson);

}  // namespace host
