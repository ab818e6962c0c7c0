// Feeds arbitrary bytes to the view-tree reader that draw uses: a tree either is refused with a
// reason or reads back into views that print the same once read again, lay out and draw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/toolkit/render.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "platform/toolkit/tree_read.hpp"

namespace {

// The deepest nesting of arrays and objects, counted outside strings, so that the JSON parser's
// recursion is entered only within the reader's own bound.
int nestingOf(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A tree a person writes is a few kilobytes; past this the drawing alone is the cost.
    if (size > 16 * 1024) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (nestingOf(bytes) > toolkit::kMaxTreeDepth) return 0;
    const nlohmann::json tree = nlohmann::json::parse(bytes, nullptr, false);
    if (tree.is_discarded()) return 0;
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
