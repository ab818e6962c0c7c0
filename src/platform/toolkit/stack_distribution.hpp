// How a stack shares its length among its children, as a pure function of what each child can
// take.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace toolkit {

// One child along the stack's axis: the lengths it takes when offered 0 and infinity.
struct StackChild {
    double minimum = 0;
    double maximum = 0;
    bool spacer = false;
};

// What one child was offered and the length it took.
struct StackShare {
    double offered = 0;
    double length = 0;
    bool operator==(const StackShare&) const = default;
};

// Shares `available` (the stack's length less its gaps) among `children`: the least flexible
// first, spacers last with their minimum lengths set aside up front; each child is offered an
// equal share of what is left among itself and the children still to come, and what it does not
// take goes to them. `lengthFor(i, offered)` is the length child i takes when offered `offered`.
// Shares are never negative. Results are in the children's order.
std::vector<StackShare> distribute(
    const std::vector<StackChild>& children, double available,
    const std::function<double(std::size_t index, double offered)>& lengthFor);

}  // namespace toolkit
