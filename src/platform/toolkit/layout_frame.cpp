// Fixed and flexible frames, and padding.
#include "platform/toolkit/frame_layout.hpp"
#include "platform/toolkit/layouter.hpp"

namespace toolkit::detail {

Size Layouter::frame(const FrameModifier& modifier, const View& content, ProposedSize proposal,
                     const Context& context, bool record) {
    Opened opened = open(record, ElementKind::frame, "frame", context);
    const std::optional<double> width = fixedFrameLength(modifier.width);
    const std::optional<double> height = fixedFrameLength(modifier.height);
    const ProposedSize offered{width ? width : proposal.width, height ? height : proposal.height};
    const Context inner = childContext(context);
    Size child = place(content, offered, inner, false);
    Size size{width.value_or(child.width), height.value_or(child.height)};
    if (record)
        placeChildAt(content, offered, inner, true, aligned(modifier.alignment, size, child));
    return close(opened, size);
}

Size Layouter::flexibleFrame(const FlexibleFrame& modifier, const View& content,
                             ProposedSize proposal, const Context& context, bool record) {
    Opened opened = open(record, ElementKind::frame, "frame", context);
    const FlexibleBounds horizontal =
        FlexibleBounds::of(modifier.minWidth, modifier.idealWidth, modifier.maxWidth);
    const FlexibleBounds vertical =
        FlexibleBounds::of(modifier.minHeight, modifier.idealHeight, modifier.maxHeight);

    const ProposedSize offered{horizontal.proposal(proposal.width),
                               vertical.proposal(proposal.height)};
    const Context inner = childContext(context);
    Size child = place(content, offered, inner, false);
    Size size{horizontal.length(proposal.width, child.width),
              vertical.length(proposal.height, child.height)};
    if (record) {
        // The content is offered the frame's final size on the axes that had a proposal.
        ProposedSize final{proposal.width ? std::optional<double>(size.width) : offered.width,
                           proposal.height ? std::optional<double>(size.height) : offered.height};
        Size placed = place(content, final, inner, false);
        placeChildAt(content, final, inner, true, aligned(modifier.alignment, size, placed));
    }
    return close(opened, size);
}

Size Layouter::padding(const PaddingModifier& modifier, const View& content, ProposedSize proposal,
                       const Context& context, bool record) {
    Opened opened = open(record, ElementKind::padding, "padding", context);
    const EdgeInsets insets = paddingInsets(modifier);
    const double horizontal = insets.leading + insets.trailing;
    const double vertical = insets.top + insets.bottom;
    const ProposedSize offered{inset(proposal.width, horizontal), inset(proposal.height, vertical)};
    Context inner = childContext(context, context.stackAxis);
    Size child = placeChildAt(content, offered, inner, record, {insets.leading, insets.top});
    return close(opened, {child.width + horizontal, child.height + vertical});
}

}  // namespace toolkit::detail
