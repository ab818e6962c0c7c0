// The calorie figures every presentation shows, computed one way for all of them.
#pragma once

#include <cstdint>

namespace quillon {

// goal − eaten, or 0 when negative. The difference saturates at the Int64 limits instead of
// overflowing, so extreme stored values still give a figure.
std::int64_t remainingCalories(std::int64_t goal, std::int64_t eaten);

// eaten ÷ goal in double precision when goal ≥ 1, else 0; not clamped.
double calorieProgress(std::int64_t eaten, std::int64_t goal);

}  // namespace quillon
