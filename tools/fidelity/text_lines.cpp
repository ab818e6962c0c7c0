#include "tools/fidelity/text_lines.hpp"

#include <algorithm>
#include <cstddef>

namespace fidelity {

PixelBox united(const PixelBox& a, const PixelBox& b) {
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.right(), b.right()) - x, std::max(a.bottom(), b.bottom()) - y};
}

namespace {

int gap(int startA, int endA, int startB, int endB) {
    return std::max(startA, startB) - std::min(endA, endB);  // negative: they overlap
}

bool sameLine(const PixelBox& a, const PixelBox& b) {
    const int taller = std::max(a.height, b.height), shorter = std::min(a.height, b.height);
    const int horizontal = gap(a.x, a.right(), b.x, b.right());
    const int vertical = gap(a.y, a.bottom(), b.y, b.bottom());
    // Side by side and sharing at least half the shorter one's height: rows stacked tight (a
    // negative stack spacing) touch, but do not share that much.
    if (2 * -vertical >= shorter && 5 * horizontal < 3 * taller) return true;
    // A mark: at most 40 % of its neighbour's height, above or below it.
    return 5 * shorter <= 2 * taller && horizontal < 0 && 2 * vertical < taller;
}

}  // namespace

std::vector<std::vector<int>> textLines(const std::vector<PixelBox>& glyphs) {
    // Lines grow by joining whole lines, so that a gap is judged against the line's height: the
    // word space after a comma is wider than half the comma's height, not half the line's.
    // Quadratic in the glyphs of one colour, which a widget counts in hundreds.
    std::vector<std::vector<int>> lines;
    std::vector<PixelBox> boxes;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        lines.push_back({static_cast<int>(i)});
        boxes.push_back(glyphs[i]);
    }
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                if (!sameLine(boxes[i], boxes[j])) continue;
                lines[i].insert(lines[i].end(), lines[j].begin(), lines[j].end());
                boxes[i] = united(boxes[i], boxes[j]);
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(j));
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                joined = true;
                j = i;  // the grown line may now reach lines it passed over
            }
    }
    for (auto& line : lines) std::sort(line.begin(), line.end());
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace fidelity
