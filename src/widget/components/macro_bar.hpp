// MacroBar: one macronutrient's grams eaten over its goal, above a thin bar that fills with them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolkit/view.hpp"

namespace quillon {

struct MacroBar {
    static constexpr std::string_view viewName = "MacroBar";

    std::string title;  // shown verbatim, never looked up
    std::int64_t consumed;
    std::int64_t goal;
    toolkit::Color color;

    // The filled width for the bar's width: the share of the goal, at most all of it.
    double fillWidth(double width) const;
    toolkit::View body() const;
};

}  // namespace quillon
