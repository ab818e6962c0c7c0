// The pixel grid: the one place lengths are rounded, up for sizes layout reports and to the
// nearest line for the edges drawing fills.
#pragma once

#include "platform/toolkit/layout_geometry.hpp"

namespace toolkit {

struct PixelGrid {
    double pixelsPerPoint = 1;

    // Up to the next grid line. A length a hair past a line (14.000000001, a sum of thirds)
    // stays on it rather than growing a whole step.
    double ceil(double points) const;
    // To the nearest grid line; infinities and NaN are left as they are.
    double nearest(double points) const;
    // Each edge moved to its nearest grid line, so that fills have crisp edges.
    Rect snapped(Rect rect) const;
};

// Layout reports text sizes on the grid of the densest screen, three pixels a point, so that a
// size is the same whatever scale it is later drawn at.
inline constexpr PixelGrid kLayoutGrid{3};

}  // namespace toolkit
