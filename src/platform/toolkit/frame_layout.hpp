// Frames, padding and alignment on plain numbers: what a frame offers its content, the size it
// takes, and where the content sits in it.
#pragma once

#include <optional>

#include "platform/toolkit/geometry.hpp"
#include "platform/toolkit/layout_geometry.hpp"
#include "platform/toolkit/modifier.hpp"

namespace toolkit {

// What a view that fills its proposal takes when asked for its ideal size.
inline constexpr double kIdealFillingLength = 10;

// 0 for leading and top, 0.5 for centre, 1 for trailing and bottom.
double alignmentFraction(HorizontalAlignment alignment);
double alignmentFraction(VerticalAlignment alignment);

// Where a child of `child` size sits in `container` under `alignment`; negative when it is
// larger, so it overflows evenly (or on the trailing side) rather than being cut.
Point aligned(Alignment alignment, Size container, Size child);

// The size of a view that takes whatever it is offered, `ideal` on an axis with no proposal.
Size filling(ProposedSize proposal, double ideal = kIdealFillingLength);

// `length` less `insets`, never below 0; absent stays absent.
std::optional<double> inset(std::optional<double> length, double insets);

// A fixed frame's length: negative, NaN and infinite lengths become 0, so a computed width below
// zero hides the content instead of letting it take the whole proposal.
std::optional<double> fixedFrameLength(std::optional<double> length);

// A flexible frame's bounds on one axis, cleaned: NaN is dropped, negatives are 0, only the
// maximum may be infinite.
struct FlexibleBounds {
    std::optional<double> min;
    std::optional<double> ideal;
    std::optional<double> max;

    static FlexibleBounds of(std::optional<double> min, std::optional<double> ideal,
                             std::optional<double> max);
    // What the frame proposes to its content for `offered` (or its ideal when nothing is
    // offered), within its bounds.
    std::optional<double> proposal(std::optional<double> offered) const;
    // The frame's own length for `offered`, given the length its content chose.
    double length(std::optional<double> offered, double content) const;
    bool operator==(const FlexibleBounds&) const = default;
};

// The insets padding applies: the given edges, each finite length as given, others 0.
EdgeInsets paddingInsets(const PaddingModifier& padding);

}  // namespace toolkit
