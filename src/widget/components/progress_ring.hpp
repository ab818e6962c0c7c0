// ProgressRing: a faint track, an arc showing a fraction from twelve o'clock, content in the
// middle.
#pragma once

#include <algorithm>
#include <functional>
#include <numbers>

#include "platform/toolkit/view.hpp"
#include "style/palette.hpp"

namespace quillon {

// The fraction the arc shows: negatives and NaN give 0, anything above 1 gives 1.
inline double clampedProgress(double progress) {
    double atLeastZero = progress >= 0 ? progress : 0;  // NaN fails the test too
    return std::min(atLeastZero, 1.0);
}

template <class Content>
struct ProgressRing {
    static constexpr std::string_view viewName = "ProgressRing";

    double progress;
    toolkit::Color color;
    double lineWidth;
    std::function<Content()> content;

    toolkit::View body() const {
        using namespace toolkit;
        return ZStack(
            Alignment::center,
            {
                Circle().stroke(palette::trackColor(), StrokeStyle{.lineWidth = lineWidth}),
                Circle()
                    .trim(0, clampedProgress(progress))
                    .stroke(color, StrokeStyle{.lineWidth = lineWidth, .lineCap = LineCap::round})
                    .rotationEffect(Angle::degrees(-90), UnitPoint::center),
                View(content()),
            });
    }
};

}  // namespace quillon
