// The gaps a stack leaves between neighbours: the spacing it was given, or the default one.
#pragma once

#include "platform/toolkit/axis.hpp"

namespace toolkit {

// The default gap between views, and a Spacer's default minimum length.
inline constexpr double kDefaultSpacing = 8;

// How a stack child takes part in the default spacing.
struct SpacingTrait {
    enum class Kind { spacer, text, other } kind = Kind::other;
    double fontSize = 0;  // of a text, in points
};

// A spacing the stack was given: as given when finite (a negative one overlaps neighbours),
// else none, as padding treats a length it cannot use; a NaN or infinite gap would make every
// size and position after it meaningless.
double usableSpacing(double spacing);

// Spacers take no gap; texts in a VStack sit like lines of one paragraph and keep a typographic
// distance from other views; everything else is kDefaultSpacing apart.
double defaultSpacing(Axis axis, const SpacingTrait& before, const SpacingTrait& after);

}  // namespace toolkit
