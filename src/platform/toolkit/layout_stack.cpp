// Stacks and spacers.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/toolkit/frame_layout.hpp"
#include "platform/toolkit/layouter.hpp"
#include "platform/toolkit/stack_distribution.hpp"
#include "platform/toolkit/stack_spacing.hpp"
#include "platform/toolkit/view_walk.hpp"

namespace toolkit::detail {

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
}  // namespace

Size Layouter::node(const VStackNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    return stack(node.children, Axis::vertical, alignmentFraction(node.alignment), node.spacing,
                 "VStack", proposal, context, record);
}

Size Layouter::node(const HStackNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    return stack(node.children, Axis::horizontal, alignmentFraction(node.alignment), node.spacing,
                 "HStack", proposal, context, record);
}

Size Layouter::stack(const std::vector<View>& allChildren, Axis axis, double crossAlignment,
                     std::optional<double> spacing, std::string name, ProposedSize proposal,
                     const Context& context, bool record) {
    Opened opened = open(record, ElementKind::stack, std::move(name), context);
    const Context inner = childContext(context, axis);

    std::vector<const View*> children;
    for (const View& child : allChildren) {
        if (!isAbsent(child)) children.push_back(&child);
    }
    const std::size_t count = children.size();
    std::vector<double> gaps(count, 0);
    std::vector<SpacingTrait> traits;
    for (const View* child : children) traits.push_back(spacingTrait(*child, context.environment));
    for (std::size_t i = 1; i < count; ++i) {
        gaps[i] =
            spacing ? usableSpacing(*spacing) : defaultSpacing(axis, traits[i - 1], traits[i]);
    }
    const double totalGaps = std::accumulate(gaps.begin(), gaps.end(), 0.0);

    const std::optional<double> main = along(proposal, axis);
    const std::optional<double> cross = across(proposal, axis);
    std::vector<std::optional<double>> offered(count, main);
    std::vector<Size> sizes(count);

    if (main && std::isfinite(*main)) {
        std::vector<StackChild> flexibility;
        for (const View* child : children) {
            flexibility.push_back(
                {along(place(*child, proposedAlong(axis, 0.0, cross), inner, false), axis),
                 along(place(*child, proposedAlong(axis, kInfinity, cross), inner, false), axis),
                 isSpacer(*child)});
        }
        const std::vector<StackShare> shares =
            distribute(flexibility, *main - totalGaps, [&](std::size_t i, double share) {
                sizes[i] = place(*children[i], proposedAlong(axis, share, cross), inner, false);
                return along(sizes[i], axis);
            });
        for (std::size_t i = 0; i < count; ++i) offered[i] = shares[i].offered;
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            sizes[i] = place(*children[i], proposedAlong(axis, main, cross), inner, false);
        }
    }

    double length = totalGaps;
    double thickness = 0;
    for (const Size& size : sizes) {
        length += along(size, axis);
        thickness = std::max(thickness, across(size, axis));
    }
    if (record) {
        double position = 0;
        for (std::size_t i = 0; i < count; ++i) {
            position += gaps[i];
            double offset = (thickness - across(sizes[i], axis)) * crossAlignment;
            placeChildAt(*children[i], proposedAlong(axis, offered[i], cross), inner, true,
                         at(axis, position, offset));
            position += along(sizes[i], axis);
        }
    }
    return close(opened, sized(axis, length, thickness));
}

Size Layouter::node(const ZStackNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    Opened opened = open(record, ElementKind::stack, "ZStack", context);
    const Context inner = childContext(context);
    std::vector<std::pair<const View*, Size>> children;
    Size size;
    for (const View& child : node.children) {
        if (isAbsent(child)) continue;
        Size childSize = place(child, proposal, inner, false);
        size.width = std::max(size.width, childSize.width);
        size.height = std::max(size.height, childSize.height);
        children.emplace_back(&child, childSize);
    }
    if (record) {
        for (const auto& [child, childSize] : children) {
            placeChildAt(*child, proposal, inner, true, aligned(node.alignment, size, childSize));
        }
    }
    return close(opened, size);
}

Size Layouter::node(const SpacerNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    Opened opened = open(record, ElementKind::spacer, "Spacer", context);
    double minLength = node.minLength.value_or(kDefaultSpacing);
    if (!std::isfinite(minLength) || minLength < 0) minLength = 0;
    auto grow = [&](std::optional<double> offered) {
        return offered ? std::max(*offered, minLength) : minLength;
    };
    Size size;
    if (context.stackAxis) {
        // Inside a stack it only grows along the stack and never thickens it.
        size = sized(*context.stackAxis, grow(along(proposal, *context.stackAxis)), 0);
    } else {
        size = {grow(proposal.width), grow(proposal.height)};
    }
    return close(opened, size);
}

}  // namespace toolkit::detail
