#include "platform/toolkit/frame_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace toolkit {

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::optional<double> flexibleBound(std::optional<double> length, bool allowInfinite) {
    if (!length || std::isnan(*length)) return std::nullopt;
    if (*length < 0) return 0.0;
    if (std::isinf(*length) && !allowInfinite) return std::nullopt;
    return *length;
}
}  // namespace

double alignmentFraction(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::leading:
            return 0;
        case HorizontalAlignment::center:
            return 0.5;
        case HorizontalAlignment::trailing:
            return 1;
    }
    return 0.5;
}

double alignmentFraction(VerticalAlignment alignment) {
    switch (alignment) {
        case VerticalAlignment::top:
            return 0;
        case VerticalAlignment::center:
            return 0.5;
        case VerticalAlignment::bottom:
            return 1;
    }
    return 0.5;
}

Point aligned(Alignment alignment, Size container, Size child) {
    return {(container.width - child.width) * alignmentFraction(alignment.horizontal),
            (container.height - child.height) * alignmentFraction(alignment.vertical)};
}

Size filling(ProposedSize proposal, double ideal) {
    return {proposal.width.value_or(ideal), proposal.height.value_or(ideal)};
}

std::optional<double> inset(std::optional<double> length, double insets) {
    if (!length) return std::nullopt;
    return std::max(*length - insets, 0.0);
}

std::optional<double> fixedFrameLength(std::optional<double> length) {
    if (!length) return std::nullopt;
    if (!std::isfinite(*length) || *length < 0) return 0.0;
    return *length;
}

FlexibleBounds FlexibleBounds::of(std::optional<double> min, std::optional<double> ideal,
                                  std::optional<double> max) {
    return {flexibleBound(min, false), flexibleBound(ideal, false), flexibleBound(max, true)};
}

std::optional<double> FlexibleBounds::proposal(std::optional<double> offered) const {
    std::optional<double> length = offered ? offered : ideal;
    if (!length) return length;
    double value = *length;
    if (max) value = std::min(value, *max);
    if (min) value = std::max(value, *min);
    return value;
}

double FlexibleBounds::length(std::optional<double> offered, double content) const {
    if (!offered && ideal) return *ideal;
    if (min && max) {
        double value = offered.value_or(content);
        return std::max(std::min(value, *max), *min);
    }
    if (min) return std::max(std::min(offered.value_or(kInfinity), content), *min);
    if (max) return std::min(std::max(offered.value_or(-kInfinity), content), *max);
    return content;
}

EdgeInsets paddingInsets(const PaddingModifier& padding) {
    auto length = [&](Edge edge, double value) {
        return contains(padding.edges, edge) && std::isfinite(value) ? value : 0.0;
    };
    return {length(Edge::top, padding.insets.top), length(Edge::leading, padding.insets.leading),
            length(Edge::bottom, padding.insets.bottom),
            length(Edge::trailing, padding.insets.trailing)};
}

}  // namespace toolkit
