#include "platform/toolkit/stack_spacing.hpp"

#include <algorithm>
#include <cmath>

#include "platform/toolkit/pixel_grid.hpp"
#include "platform/toolkit/type_table.hpp"

namespace toolkit {

double usableSpacing(double spacing) {
    return std::isfinite(spacing) ? spacing : 0;
}

double defaultSpacing(Axis axis, const SpacingTrait& before, const SpacingTrait& after) {
    using Kind = SpacingTrait::Kind;
    if (before.kind == Kind::spacer || after.kind == Kind::spacer) return 0;
    if (axis == Axis::horizontal) return kDefaultSpacing;
    if (before.kind == Kind::text && after.kind == Kind::text) return 0;
    if (before.kind == Kind::text) {
        double size = before.fontSize;
        double lineHeight = lineHeightOf(size);
        double leading = kLayoutGrid.ceil(0.1 * lineHeight);
        return std::max(lineHeight + leading - kCapHeight * size, leading + kDescent * size);
    }
    if (after.kind == Kind::text) {
        double size = after.fontSize;
        double lineHeight = lineHeightOf(size);
        return lineHeight + kLayoutGrid.ceil(0.1 * lineHeight) - kAscent * size;
    }
    return kDefaultSpacing;
}

}  // namespace toolkit
