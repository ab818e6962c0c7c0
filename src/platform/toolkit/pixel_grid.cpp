#include "platform/toolkit/pixel_grid.hpp"

#include <cmath>

namespace toolkit {

double PixelGrid::ceil(double points) const {
    return std::ceil(points * pixelsPerPoint - 1e-7) / pixelsPerPoint;
}

double PixelGrid::nearest(double points) const {
    if (!std::isfinite(points)) return points;
    return std::round(points * pixelsPerPoint) / pixelsPerPoint;
}

Rect PixelGrid::snapped(Rect rect) const {
    const double x = nearest(rect.x);
    const double y = nearest(rect.y);
    return {x, y, nearest(rect.maxX()) - x, nearest(rect.maxY()) - y};
}

}  // namespace toolkit
