#include "style/calories.hpp"

#include <limits>

namespace quillon {

std::int64_t remainingCalories(std::int64_t goal, std::int64_t eaten) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(goal, eaten, &difference)) {
        // Overflow only happens when the true difference lies beyond a limit: the sign of the
        // goal tells which.
        difference = goal < 0 ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
    }
    return difference < 0 ? 0 : difference;
}

double calorieProgress(std::int64_t eaten, std::int64_t goal) {
    if (goal < 1) return 0;
    return static_cast<double>(eaten) / static_cast<double>(goal);
}

}  // namespace quillon
