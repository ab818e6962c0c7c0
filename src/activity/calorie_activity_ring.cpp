#include "activity/activity_presentations.hpp"
#include "style/palette.hpp"
#include "style/progress_ring.hpp"

namespace quillon {

using namespace toolkit;

// The shared ring's body rather than the ring itself, so the tree names this view alone.
View CalorieActivityRing::body() const {
    return ProgressRing<View>{
        .progress = ringFraction(state),
        .color = palette::calorieOrange(),
        .lineWidth = 7,
        .content = [this]() -> View {
            return Text(LocalizedStringKey::interpolating("", remainingCalories(state), ""))
                .font(Font::system(17, FontWeight::bold, FontDesign::rounded))
                .foregroundStyle(Color::white())
                .minimumScaleFactor(0.5);
        },
        .track = Color::white().opacity(0.22),
        // Limited to 1 by the record's rule, and kept below 0 as the record gives it.
        .arcEnd = unclampedProgress,
    }
        .body();
}

}  // namespace quillon
