// ProgressRing: a faint track, an arc showing a fraction from twelve o'clock, content in the
// middle; the nutrition widget's calorie ring and the live activity's ring are both one.
#pragma once

#include <algorithm>
#include <functional>
#include <string_view>

#include "platform/toolkit/view.hpp"
#include "style/palette.hpp"

namespace quillon {

// The fraction the arc shows: negatives and NaN give 0, anything above 1 gives 1.
inline double clampedProgress(double progress) {
    double atLeastZero = progress >= 0 ? progress : 0;  // NaN fails the test too
    return std::min(atLeastZero, 1.0);
}

// The fraction as given. For a caller whose fraction is already at most 1 and that keeps values
// below 0 in its tree: the toolkit draws no arc for them either way.
inline double unclampedProgress(double progress) {
    return progress;
}

template <class Content = toolkit::View>
struct ProgressRing {
    static constexpr std::string_view viewName = "ProgressRing";

    double progress;
    toolkit::Color color;
    double lineWidth;
    std::function<Content()> content;
    // The unfilled circle under the arc.
    toolkit::Color track = palette::trackColor();
    // Where the arc ends for `progress`.
    double (*arcEnd)(double) = clampedProgress;

    toolkit::View body() const {
        using namespace toolkit;
        return ZStack(
            Alignment::center,
            {
                Circle().stroke(track, StrokeStyle{.lineWidth = lineWidth}),
                Circle()
                    .trim(0, arcEnd(progress))
                    .stroke(color, StrokeStyle{.lineWidth = lineWidth, .lineCap = LineCap::round})
                    .rotationEffect(Angle::degrees(-90), UnitPoint::center),
                View(content()),
            });
    }
};

}  // namespace quillon
