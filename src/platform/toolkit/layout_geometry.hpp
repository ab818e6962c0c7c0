// Layout's own geometry values: points, placed rectangles and the sizes a parent proposes.
#pragma once

#include <optional>

#include "platform/toolkit/geometry.hpp"

namespace toolkit {

struct Point {
    double x = 0;
    double y = 0;
    constexpr bool operator==(const Point&) const = default;
};

// In points, y down.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr double maxX() const { return x + width; }
    constexpr double maxY() const { return y + height; }
    constexpr Point center() const { return {x + width / 2, y + height / 2}; }
    constexpr bool operator==(const Rect&) const = default;
};

// Per axis: a length, or absent for "your ideal size". 0 and infinity probe the minimum and
// maximum a view can take.
struct ProposedSize {
    std::optional<double> width;
    std::optional<double> height;

    static ProposedSize exactly(Size size) { return {size.width, size.height}; }
    bool operator==(const ProposedSize&) const = default;
};

}  // namespace toolkit
