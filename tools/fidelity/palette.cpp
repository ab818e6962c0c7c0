#include "tools/fidelity/palette.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <utility>

namespace fidelity {

namespace {

// Colours this close, channel by channel, are one fill: dithering and colour management move a
// flat fill by a step or two.
constexpr int kSameFill = 12;
// How far from the line between two fills an edge's blend may lie (Euclidean, 0...255 units).
constexpr double kBlendResidual = 10;

std::uint32_t packed(cv::Vec3b c) {
    return static_cast<std::uint32_t>(c[0]) << 16 | c[1] << 8 | c[2];
}

cv::Vec3b unpacked(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8 & 0xFF),
            static_cast<std::uint8_t>(v & 0xFF)};
}

int channelDistance(cv::Vec3b a, cv::Vec3b b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// Where `c` lies on the way from `a` to `b` (0 at a, 1 at b), when it lies near that line.
std::optional<double> blendOf(cv::Vec3b c, cv::Vec3b a, cv::Vec3b b) {
    const cv::Vec3d va(a[0], a[1], a[2]), vb(b[0], b[1], b[2]), vc(c[0], c[1], c[2]);
    const cv::Vec3d ab = vb - va;
    const double length = ab.dot(ab);
    if (length < 1) return std::nullopt;
    const double t = (vc - va).dot(ab) / length;
    const cv::Vec3d off = vc - (va + t * ab);
    if (std::sqrt(off.dot(off)) > kBlendResidual) return std::nullopt;
    return t;
}

std::vector<cv::Point> pixelsOf(const cv::Mat& rgb, cv::Vec3b c) {
    std::vector<cv::Point> out;
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x)
            if (channelDistance(rgb.at<cv::Vec3b>(y, x), c) <= kSameFill) out.emplace_back(x, y);
    return out;
}

// The share of `pixels` that have both `a` and `b` within two pixels: where an edge between fills
// a and b is smoothed, nearly all of them; for a fill that merely has a blend's colour (grey text
// beside white text on black), few.
double shareBetween(const cv::Mat& rgb, const std::vector<cv::Point>& pixels, cv::Vec3b a,
                    cv::Vec3b b) {
    long between = 0;
    for (const cv::Point& at : pixels) {
        bool nearA = false, nearB = false;
        for (int v = std::max(0, at.y - 2); v <= std::min(rgb.rows - 1, at.y + 2); ++v)
            for (int u = std::max(0, at.x - 2); u <= std::min(rgb.cols - 1, at.x + 2); ++u) {
                const cv::Vec3b p = rgb.at<cv::Vec3b>(v, u);
                nearA = nearA || channelDistance(p, a) <= 2 * kSameFill;
                nearB = nearB || channelDistance(p, b) <= 2 * kSameFill;
            }
        if (nearA && nearB) ++between;
    }
    return pixels.empty() ? 0 : static_cast<double>(between) / static_cast<double>(pixels.size());
}

}  // namespace

std::vector<cv::Vec3b> pictureColours(const cv::Mat& rgb, cv::Vec3b background, double scale) {
    std::unordered_map<std::uint32_t, long> counts;
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x) ++counts[packed(rgb.at<cv::Vec3b>(y, x))];
    // Colours are counted in cubes of 8 steps a side, each standing for its most common colour:
    // a fill that dithering or a lossy step has spread over many near colours still adds up to
    // one count, while a flat fill keeps its exact colour.
    struct Cube {
        long count = 0, mostCount = 0;
        std::uint32_t most = 0;
    };
    std::unordered_map<std::uint32_t, Cube> cubes;
    for (const auto& [value, count] : counts) {
        Cube& cube = cubes[value >> 3 & 0x1F1F1F];
        cube.count += count;
        if (count > cube.mostCount || (count == cube.mostCount && value < cube.most)) {
            cube.mostCount = count;
            cube.most = value;
        }
    }
    std::vector<std::pair<std::uint32_t, long>> byCount;
    for (const auto& [key, cube] : cubes) byCount.emplace_back(cube.most, cube.count);
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });

    struct Fill {
        cv::Vec3b colour;
        long count;
    };
    std::vector<Fill> fills{{background, 0}};
    const long enough = std::max(4L, std::lround(scale * scale));
    for (const auto& [value, count] : byCount) {
        const cv::Vec3b colour = unpacked(value);
        auto near = std::find_if(fills.begin(), fills.end(), [&](const Fill& f) {
            return channelDistance(f.colour, colour) <= kSameFill;
        });
        if (near != fills.end())
            near->count += count;
        else if (count >= enough)
            fills.push_back({colour, count});
    }

    std::vector<cv::Vec3b> out{background};
    for (std::size_t i = 1; i < fills.size(); ++i) {
        bool edge = false;
        std::optional<std::vector<cv::Point>>
            pixels;  // found only for a colour that may be a blend
        for (std::size_t a = 0; a < fills.size() && !edge; ++a)
            for (std::size_t b = a + 1; b < fills.size() && !edge; ++b) {
                if (a == i || b == i || fills[a].count <= fills[i].count ||
                    fills[b].count <= fills[i].count)
                    continue;
                const auto t = blendOf(fills[i].colour, fills[a].colour, fills[b].colour);
                if (!t || *t <= 0.05 || *t >= 0.95) continue;
                if (!pixels) pixels = pixelsOf(rgb, fills[i].colour);
                edge = shareBetween(rgb, *pixels, fills[a].colour, fills[b].colour) >= 0.5;
            }
        if (!edge) out.push_back(fills[i].colour);
    }
    return out;
}

cv::Mat nearestColours(const cv::Mat& rgb, const std::vector<cv::Vec3b>& palette) {
    cv::Mat index(rgb.size(), CV_32S);
    std::unordered_map<std::uint32_t, int> known;
    for (int y = 0; y < rgb.rows; ++y) {
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3b p = rgb.at<cv::Vec3b>(y, x);
            const auto [it, fresh] = known.try_emplace(packed(p), 0);
            if (fresh) {
                int best = 0, bestDistance = -1;
                for (std::size_t i = 0; i < palette.size(); ++i) {
                    const int d0 = p[0] - palette[i][0], d1 = p[1] - palette[i][1],
                              d2 = p[2] - palette[i][2];
                    const int d = d0 * d0 + d1 * d1 + d2 * d2;
                    if (bestDistance < 0 || d < bestDistance) {
                        bestDistance = d;
                        best = static_cast<int>(i);
                    }
                }
                it->second = best;
            }
            index.at<int>(y, x) = it->second;
        }
    }
    return index;
}

}  // namespace fidelity
