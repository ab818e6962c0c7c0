// The palette shared by the nutrition widget and the live activity.
#pragma once

#include "platform/toolkit/color.hpp"

namespace quillon::palette {

// Each colour is made once, on first use, and shared.
const toolkit::Color& calorieOrange();
const toolkit::Color& proteinBlue();
const toolkit::Color& fatYellow();
const toolkit::Color& carbGreen();
const toolkit::Color& widgetBackground();
const toolkit::Color& dimText();     // secondary captions
const toolkit::Color& trackColor();  // the unfilled part of rings and bars

}  // namespace quillon::palette
