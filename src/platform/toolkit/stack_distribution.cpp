#include "platform/toolkit/stack_distribution.hpp"

#include <algorithm>
#include <cmath>

namespace toolkit {

std::vector<StackShare> distribute(
    const std::vector<StackChild>& children, double available,
    const std::function<double(std::size_t index, double offered)>& lengthFor) {
    struct Flexibility {
        std::size_t index;
        bool spacer;
        double min;
        double flex;
    };
    std::vector<Flexibility> order;
    order.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const StackChild& child = children[i];
        order.push_back({i, child.spacer, child.minimum, child.maximum - child.minimum});
    }
    std::stable_sort(order.begin(), order.end(), [](const Flexibility& a, const Flexibility& b) {
        if (a.spacer != b.spacer) return !a.spacer;
        if (std::isinf(a.flex) && std::isinf(b.flex)) return a.min > b.min;
        return a.flex < b.flex;
    });

    double reserved = 0;
    std::size_t firstSpacer = order.size();
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (order[k].spacer) {
            firstSpacer = std::min(firstSpacer, k);
            reserved += order[k].min;
        }
    }
    std::vector<StackShare> shares(children.size());
    available -= reserved;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // The spacers' minimum comes back when their turn comes.
        if (k == firstSpacer) available += reserved;
        const std::size_t groupEnd = k < firstSpacer ? firstSpacer : order.size();
        const double share = std::max(available / static_cast<double>(groupEnd - k), 0.0);
        const std::size_t i = order[k].index;
        shares[i] = {share, lengthFor(i, share)};
        available -= shares[i].length;
    }
    return shares;
}

}  // namespace toolkit
