// The calorie ring that the small and medium presentations share: calories left over a caption.
#pragma once

#include <cstdint>

#include "platform/toolkit/view.hpp"

namespace quillon {

// The ring over `progress` with `remaining` in `numberSize` rounded bold above `caption`,
// framed to a `side`-point square.
toolkit::View calorieRing(double progress, std::int64_t remaining, double numberSize,
                          const char* caption, double side);

}  // namespace quillon
