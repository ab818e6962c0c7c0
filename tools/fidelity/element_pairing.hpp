// Pairing the elements of the reference with those of the candidate.
#pragma once

#include <vector>

#include "tools/fidelity/elements.hpp"
#include "tools/fidelity/picture_compare.hpp"

namespace fidelity {

// Each reference element with the candidate element of the same kind that fits it best: close in
// colour, overlapping or near once `alignment` is taken off the candidate, and of a like size.
// Cheapest pairs first; an element with no counterpart near enough stays alone. Offsets are
// measured between the boxes as drawn, alignment not taken off. Reference elements in their
// order, then the candidate's unmatched ones.
std::vector<ElementMatch> pairElements(const std::vector<Element>& reference,
                                       const std::vector<Element>& candidate,
                                       Translation alignment);

// The candidate's box against the reference's: each edge's difference and the largest of them.
ElementMatch measured(ElementKind kind, const Box& reference, const Box& candidate);

}  // namespace fidelity
