// Feeds arbitrary bytes to the view-tree reader that draw uses: a tree either is refused with a
// reason or reads back into views that print the same once read again, lay out and draw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/host/check/checks.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/toolkit/render.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "platform/toolkit/tree_read.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A tree a person writes is a few kilobytes; past this the drawing alone is the cost.
    if (size > 16 * 1024) return 0;
    nlohmann::json tree;
    try {
        // The draw command's own reading: nesting bounded before the parser recurses.
        tree = host::parseTree(std::string(reinterpret_cast<const char*>(data), size), "input");
    } catch (const host::InputError&) {
        return 0;
    }
    toolkit::View view;
    try {
        view = toolkit::viewFromJson(tree);
    } catch (const toolkit::TreeReadError&) {
        return 0;
    }
    const toolkit::Size probe{100, 100};
    const std::string printed = toolkit::toJson(view, -1, probe);
    if (toolkit::toJson(toolkit::viewFromJson(nlohmann::json::parse(printed)), -1, probe) !=
        printed)
        std::abort();
    toolkit::render(view, toolkit::RenderRequest{.canvas = {60, 40}, .scale = 1});
    return 0;
}
