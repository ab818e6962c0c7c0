#include "tools/fidelity/elements.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "tools/fidelity/common_scale.hpp"
#include "tools/fidelity/palette.hpp"
#include "tools/fidelity/text_lines.hpp"

namespace fidelity {

namespace {

// Regions taller than this are shapes, not glyphs: an ascender-to-descender stroke is about 1.2
// of the type's size, so it leaves room for the largest text style (34 pt), while the arcs of a
// 58-pt gauge ring (45 pt high) stay shapes.
constexpr double kTallestGlyph = 36;  // points
// A glyph with no other of its colour beside it is taken for text up to this height (points).
constexpr double kLoneGlyph = 20;
// A region inside others that lie on its own colour, and that is at least this share of their
// pixels, is a hole in them (a ring's middle) rather than something on them.
constexpr double kHoleShare = 0.3;
// Glyphs leave most of their box empty; a filled shape with text cut out of it does not.
constexpr double kGlyphFill = 0.7;

struct Region {
    int index = 0;
    int colour = 0;  // index into the palette
    PixelBox box;
    long area = 0;
    bool touchesBorder = false;
    bool solid = false;  // has a 2×2 block of its own pixels: not an edge's one-pixel fringe
    int parent = -1;     // the region around it: the one its outline touches most; -1 when none
    std::vector<std::pair<int, long>> neighbours;  // solid regions it touches, and how much
    bool hole = false;
    double fill() const { return static_cast<double>(area) / (double(box.width) * box.height); }
};

struct Regions {
    std::vector<Region> list;
    cv::Mat id;  // CV_32S, a region's index per pixel
};

Regions regions(const cv::Mat& colourIndex, int colours) {
    Regions out;
    out.id = cv::Mat(colourIndex.size(), CV_32S, cv::Scalar(-1));
    for (int c = 0; c < colours; ++c) {
        const cv::Mat mask = colourIndex == c;
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
        const int first = static_cast<int>(out.list.size());
        for (int l = 1; l < n; ++l) {
            Region r;
            r.index = static_cast<int>(out.list.size());
            r.colour = c;
            r.box = {stats.at<int>(l, cv::CC_STAT_LEFT), stats.at<int>(l, cv::CC_STAT_TOP),
                     stats.at<int>(l, cv::CC_STAT_WIDTH), stats.at<int>(l, cv::CC_STAT_HEIGHT)};
            r.area = stats.at<int>(l, cv::CC_STAT_AREA);
            r.touchesBorder = r.box.x == 0 || r.box.y == 0 || r.box.right() == mask.cols ||
                              r.box.bottom() == mask.rows;
            out.list.push_back(r);
        }
        // A pixel that starts a 2×2 block of the colour: its region is more than a one-pixel
        // band. Outside the picture counts as another colour.
        cv::Mat blocks;
        cv::erode(mask, blocks, cv::Mat::ones(2, 2, CV_8U), cv::Point(0, 0), 1, cv::BORDER_CONSTANT,
                  cv::Scalar(0));
        for (int y = 0; y < labels.rows; ++y)
            for (int x = 0; x < labels.cols; ++x)
                if (const int l = labels.at<int>(y, x); l > 0) {
                    out.id.at<int>(y, x) = first + l - 1;
                    if (blocks.at<std::uint8_t>(y, x)) out.list[first + l - 1].solid = true;
                }
    }
    return out;
}

// Finds each region's solid neighbours and its parent: the one its outline touches most.
void relate(Regions& regions) {
    const cv::Mat& id = regions.id;
    std::vector<std::map<int, long>> touching(regions.list.size());
    for (int y = 0; y < id.rows; ++y) {
        for (int x = 0; x < id.cols; ++x) {
            const int here = id.at<int>(y, x);
            const bool right = x + 1 < id.cols, down = y + 1 < id.rows;
            for (const int there :
                 {right ? id.at<int>(y, x + 1) : here, down ? id.at<int>(y + 1, x) : here}) {
                if (there == here) continue;
                ++touching[here][there];
                ++touching[there][here];
            }
        }
    }
    for (std::size_t i = 0; i < regions.list.size(); ++i) {
        long best = 0;
        for (const auto& [other, count] : touching[i]) {
            if (!regions.list[other].solid) continue;
            regions.list[i].neighbours.emplace_back(other, count);
            if (count > best) {
                best = count;
                regions.list[i].parent = other;
            }
        }
    }
}

bool glyphSized(const Region& r, double scale) {
    return r.box.height <= kTallestGlyph * scale && r.box.width <= 4 * kTallestGlyph * scale;
}

// How much of a pixel an element's ink covers, from its colour between the ink's and that of
// what lies under it; only for pixels that took one of the two colours.
struct Coverage {
    const cv::Mat& rgb;
    const cv::Mat& colourIndex;
    int inkIndex, underIndex;
    cv::Vec3d ink, under;

    double at(int x, int y) const {
        if (x < 0 || y < 0 || x >= rgb.cols || y >= rgb.rows) return 0;
        const int i = colourIndex.at<int>(y, x);
        if (i != inkIndex && i != underIndex) return 0;
        const cv::Vec3b p = rgb.at<cv::Vec3b>(y, x);
        const cv::Vec3d d = ink - under;
        const double t = (cv::Vec3d(p[0], p[1], p[2]) - under).dot(d) / d.dot(d);
        return std::clamp(t, 0.0, 1.0);
    }
    double row(int y, int x0, int x1) const {
        double most = 0;
        for (int x = x0; x < x1; ++x) most = std::max(most, at(x, y));
        return most;
    }
    double column(int x, int y0, int y1) const {
        double most = 0;
        for (int y = y0; y < y1; ++y) most = std::max(most, at(x, y));
        return most;
    }
};

// The box in points, each edge placed within its pixel by the coverage there. The pixels alone
// put an edge on a whole pixel, a third of a point at 3x and half a point at 2x: too coarse to
// compare a 2x picture with a 3x one, or an edge the platform placed between pixels. An edge
// lies a pixel's uncovered share inside the outermost row it covers most of, or its covered
// share outside it when the row beyond is partly covered.
Box points(const PixelBox& b, const Coverage& coverage, double scale) {
    const double top =
        b.y + (1 - coverage.row(b.y, b.x, b.right())) - coverage.row(b.y - 1, b.x, b.right());
    const double bottom = b.bottom() - (1 - coverage.row(b.bottom() - 1, b.x, b.right())) +
                          coverage.row(b.bottom(), b.x, b.right());
    const double left = b.x + (1 - coverage.column(b.x, b.y, b.bottom())) -
                        coverage.column(b.x - 1, b.y, b.bottom());
    const double right = b.right() - (1 - coverage.column(b.right() - 1, b.y, b.bottom())) +
                         coverage.column(b.right(), b.y, b.bottom());
    return {left / scale, top / scale, (right - left) / scale, (bottom - top) / scale};
}

}  // namespace

std::vector<Element> findElements(const cv::Mat& rgb, double scale) {
    const cv::Vec3b background = borderColor(rgb);
    const std::vector<cv::Vec3b> palette = pictureColours(rgb, background, scale);
    const cv::Mat colourIndex = nearestColours(rgb, palette);
    Regions all = regions(colourIndex, static_cast<int>(palette.size()));
    relate(all);
    std::vector<Region>& list = all.list;

    // At one pixel a point a stroke may be a pixel wide; from two, a region without a 2×2 block
    // is the one-pixel band anti-aliasing leaves along an edge.
    const auto fringe = [&](const Region& r) { return scale >= 2 ? !r.solid : r.area <= 1; };
    const auto isBackground = [&](const Region& r) { return r.colour == 0 && r.touchesBorder; };
    // Whether a quarter of `around`'s outline or more touches regions of `inside`'s colour other
    // than `inside`: a glyph's outside touches the rectangle it is on, its inside the counter.
    const auto liesOn = [&](const Region& around, const Region& inside) {
        long outline = 0, onColour = 0;
        for (const auto& [n, count] : around.neighbours) {
            outline += count;
            if (n != inside.index && list[n].colour == inside.colour) onColour += count;
        }
        return 4 * onColour >= outline && onColour > 0;
    };
    for (Region& r : list) {
        // Enclosed by regions that lie on the region's own colour: a letter's counter (the
        // rectangle's blue inside white glyphs on that blue), a ring's middle (the backdrop
        // inside a track and an arc on the backdrop). Text in the backdrop's colour on a
        // rectangle is enclosed the same way, so a hole must also be large beside what encloses
        // it, or be inside glyphs.
        long outline = 0, onOwnColour = 0, glyphOutline = 0, aroundArea = 0;
        for (const auto& [n, count] : r.neighbours) {
            const Region& around = list[n];
            if (around.parent == r.index) continue;  // on it, not around it: the ring's figures
            outline += count;
            if (isBackground(around) || !liesOn(around, r)) continue;
            onOwnColour += count;
            aroundArea += around.area;
            if (glyphSized(around, scale) && around.fill() <= kGlyphFill) glyphOutline += count;
        }
        r.hole = outline > 0 && onOwnColour >= 0.8 * outline &&
                 (2 * glyphOutline > onOwnColour || r.area >= kHoleShare * aroundArea);
    }

    const auto coverage = [&](const Region& r) {
        const int under = r.parent >= 0 ? list[r.parent].colour : 0;
        const cv::Vec3b ink = palette[r.colour], below = palette[under];
        return Coverage{rgb,
                        colourIndex,
                        r.colour,
                        under,
                        {double(ink[0]), double(ink[1]), double(ink[2])},
                        {double(below[0]), double(below[1]), double(below[2])}};
    };
    std::vector<Element> out;
    // Below about a square point, a region alone is a speck: a glyph's dot counts only in its line.
    const double speck = scale * scale;
    std::map<int, std::vector<int>> glyphsByColour;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Region& r = list[i];
        if (fringe(r) || isBackground(r) || r.hole) continue;
        if (glyphSized(r, scale)) {
            glyphsByColour[r.colour].push_back(static_cast<int>(i));
        } else {
            const cv::Vec3b c = palette[r.colour];
            out.push_back(
                {ElementKind::shape, points(r.box, coverage(r), scale), {c[0], c[1], c[2], 255}});
        }
    }
    for (const auto& [colour, members] : glyphsByColour) {
        std::vector<PixelBox> boxes;
        for (const int m : members) boxes.push_back(list[m].box);
        const cv::Vec3b c = palette[colour];
        for (const auto& line : textLines(boxes)) {
            PixelBox box = boxes[line.front()];
            for (const int m : line) box = united(box, boxes[m]);
            const Region& only = list[members[line.front()]];
            ElementKind kind = ElementKind::text;
            if (line.size() == 1) {
                if (only.area < speck) continue;
                // One glyph alone, or a small shape: a glyph leaves most of its box empty, and a
                // lone one is seldom larger than body text's caps (a ring or an arc may be).
                if (only.fill() >= 0.5 || only.box.height > kLoneGlyph * scale)
                    kind = ElementKind::shape;
            }
            out.push_back({kind, points(box, coverage(only), scale), {c[0], c[1], c[2], 255}});
        }
    }
    std::sort(out.begin(), out.end(), [](const Element& a, const Element& b) {
        return a.box.y != b.box.y ? a.box.y < b.box.y : a.box.x < b.box.x;
    });
    return out;
}

}  // namespace fidelity
