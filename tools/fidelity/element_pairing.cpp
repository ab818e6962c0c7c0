#include "tools/fidelity/element_pairing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <tuple>

namespace fidelity {

namespace {

// Colours further apart than this, in some channel, are not the same element recoloured.
constexpr int kFarthestColour = 96;
// Nearer than this, in points, two centres may always pair, however small the elements.
constexpr double kNearAnyway = 8;

int colourDistance(toolkit::Rgba a, toolkit::Rgba b) {
    return std::max(
        {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

double overlap(const Box& a, const Box& b) {
    const double w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    const double h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    if (w <= 0 || h <= 0) return 0;
    const double both = w * h;
    // Rounding may take two equal boxes a hair past 1.
    return std::min(1.0, both / (a.width * a.height + b.width * b.height - both));
}

// What pairing the two would cost; none when they may not pair.
std::optional<double> cost(const Element& r, const Element& c, Translation alignment) {
    if (r.kind != c.kind) return std::nullopt;
    const int colour = colourDistance(r.colour, c.colour);
    if (colour > kFarthestColour) return std::nullopt;
    Box moved = c.box;
    moved.x -= alignment.x;
    moved.y -= alignment.y;
    const double dx = (moved.x + moved.width / 2) - (r.box.x + r.box.width / 2);
    const double dy = (moved.y + moved.height / 2) - (r.box.y + r.box.height / 2);
    const double distance = std::hypot(dx, dy);
    const double size = std::max({r.box.width, r.box.height, c.box.width, c.box.height, 1.0});
    const double iou = overlap(r.box, moved);
    if (iou <= 0 && distance > std::max(kNearAnyway, size / 2)) return std::nullopt;
    const double areaRatio = std::log(std::max(r.box.width * r.box.height, 1e-6) /
                                      std::max(c.box.width * c.box.height, 1e-6));
    return distance / size + (1 - iou) + colour / 255.0 + std::abs(areaRatio) / 2;
}

}  // namespace

ElementMatch measured(ElementKind kind, const Box& reference, const Box& candidate) {
    ElementMatch m;
    m.kind = kind;
    m.reference = reference;
    m.candidate = candidate;
    m.dx = candidate.x - reference.x;
    m.dy = candidate.y - reference.y;
    m.dwidth = candidate.width - reference.width;
    m.dheight = candidate.height - reference.height;
    const double vertical =
        std::max(std::abs(m.dy), std::abs(candidate.bottom() - reference.bottom()));
    if (kind == ElementKind::text) {
        // A line's width is its face's advances, which are not ours to match: its place across
        // is the anchor its alignment keeps, the leading edge, the centre or the trailing edge,
        // whichever agrees best. Its top and bottom (cap height and baseline) count as they are.
        const double across = std::min({std::abs(m.dx), std::abs(m.dx + m.dwidth / 2),
                                        std::abs(candidate.right() - reference.right())});
        m.offset = std::max(across, vertical);
        return m;
    }
    m.offset =
        std::max({std::abs(m.dx), std::abs(candidate.right() - reference.right()), vertical});
    return m;
}

std::vector<ElementMatch> pairElements(const std::vector<Element>& reference,
                                       const std::vector<Element>& candidate,
                                       Translation alignment) {
    std::vector<std::tuple<double, std::size_t, std::size_t>> options;
    for (std::size_t i = 0; i < reference.size(); ++i)
        for (std::size_t j = 0; j < candidate.size(); ++j)
            if (const auto c = cost(reference[i], candidate[j], alignment))
                options.emplace_back(*c, i, j);
    std::sort(options.begin(), options.end());
    std::vector<int> partnerOf(reference.size(), -1);
    std::vector<bool> taken(candidate.size(), false);
    for (const auto& [c, i, j] : options) {
        if (partnerOf[i] >= 0 || taken[j]) continue;
        partnerOf[i] = static_cast<int>(j);
        taken[j] = true;
    }

    std::vector<ElementMatch> out;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const Element& r = reference[i];
        if (partnerOf[i] < 0) {
            ElementMatch alone;
            alone.kind = r.kind;
            alone.reference = r.box;
            alone.referenceColor = r.colour;
            out.push_back(alone);
            continue;
        }
        const Element& c = candidate[static_cast<std::size_t>(partnerOf[i])];
        ElementMatch m = measured(r.kind, r.box, c.box);
        m.referenceColor = r.colour;
        m.candidateColor = c.colour;
        out.push_back(m);
    }
    for (std::size_t j = 0; j < candidate.size(); ++j) {
        if (taken[j]) continue;
        ElementMatch alone;
        alone.kind = candidate[j].kind;
        alone.candidate = candidate[j].box;
        alone.candidateColor = candidate[j].colour;
        out.push_back(alone);
    }
    return out;
}

}  // namespace fidelity
