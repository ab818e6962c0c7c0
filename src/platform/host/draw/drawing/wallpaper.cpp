// The lock screen's material: the wallpaper blurred, and the vibrant ink chosen by its luminance.
#include "platform/host/draw/drawing/wallpaper.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/cli/cli.hpp"

namespace host::drawing {

using toolkit::Bitmap;
using toolkit::Color;

namespace {

// The default wallpaper, as the host has always drawn it.
const Color kDefaultWallpaper = Color::sRGB(0.11, 0.11, 0.12);
// The blur works on cells this many points wide; three box passes over them then spread each
// colour over about 12 points, and the picture is drawn back smoothly interpolated.
constexpr double kCellPoints = 4;
constexpr int kBlurPasses = 3;
// How far a picture's material is drawn towards the ink's opposite.
constexpr double kContrastPull = 0.25;
// Over a material at least this luminous the ink is dark.
constexpr double kLightMaterial = 0.5;

// A wallpaper picture's sides, at most: a camera's photo fits; a header declaring more is refused
// before its pixels are allocated.
constexpr std::uint32_t kLongestWallpaperSide = 8192;

// The sides a PNG's header declares (0 when the bytes are too short to say).
std::pair<std::uint32_t, std::uint32_t> declaredSize(const std::string& png) {
    if (png.size() < 24) return {0, 0};
    const auto number = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    return {number(16), number(20)};
}

double luminanceOf(double r, double g, double b) {
    return std::clamp(0.2126 * r + 0.7152 * g + 0.0722 * b, 0.0, 1.0);
}

using Cells = std::vector<std::array<double, 3>>;

// The picture scaled to cover `size` points, centred, averaged over cells.
Cells coverCells(const Bitmap& picture, toolkit::Size size, int columns, int rows) {
    const double perPoint = std::max(picture.width / size.width, picture.height / size.height);
    const double left = (picture.width - size.width * perPoint) / 2;
    const double top = (picture.height - size.height * perPoint) / 2;
    Cells cells(static_cast<std::size_t>(columns) * rows, {0, 0, 0});
    for (int row = 0; row < rows; ++row) {
        const double cellHeight = size.height / rows;
        const int y0 =
            std::clamp(static_cast<int>(top + row * cellHeight * perPoint), 0, picture.height - 1);
        const int y1 = std::clamp(static_cast<int>(top + (row + 1) * cellHeight * perPoint), y0 + 1,
                                  picture.height);
        for (int column = 0; column < columns; ++column) {
            const double cellWidth = size.width / columns;
            const int x0 = std::clamp(static_cast<int>(left + column * cellWidth * perPoint), 0,
                                      picture.width - 1);
            const int x1 = std::clamp(static_cast<int>(left + (column + 1) * cellWidth * perPoint),
                                      x0 + 1, picture.width);
            std::array<double, 3> sum{0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    // Premultiplied: a transparent pixel counts as black, as over the phone's
                    // black screen.
                    const std::uint32_t p =
                        picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
                    sum[0] += (p >> 16 & 0xFF) / 255.0;
                    sum[1] += (p >> 8 & 0xFF) / 255.0;
                    sum[2] += (p & 0xFF) / 255.0;
                }
            const double n = static_cast<double>(y1 - y0) * (x1 - x0);
            cells[static_cast<std::size_t>(row) * columns + column] = {sum[0] / n, sum[1] / n,
                                                                       sum[2] / n};
        }
    }
    return cells;
}

// One 3x3 box pass, edges repeated.
Cells boxed(const Cells& cells, int columns, int rows) {
    Cells out(cells.size());
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            std::array<double, 3> sum{0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int y = std::clamp(row + dy, 0, rows - 1);
                    const int x = std::clamp(column + dx, 0, columns - 1);
                    const auto& c = cells[static_cast<std::size_t>(y) * columns + x];
                    for (int i = 0; i < 3; ++i) sum[i] += c[i] / 9;
                }
            out[static_cast<std::size_t>(row) * columns + column] = sum;
        }
    return out;
}

std::uint32_t opaque(double r, double g, double b) {
    const auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace

Material lockScreenMaterial(const Appearance& appearance, toolkit::Size size) {
    Material material;
    if (appearance.wallpaperPicture.empty() || !(size.width > 0) || !(size.height > 0)) {
        material.flat = appearance.wallpaper.value_or(kDefaultWallpaper);
        material.luminance =
            luminanceOf(material.flat.red(), material.flat.green(), material.flat.blue());
        return material;
    }
    const auto [width, height] = declaredSize(appearance.wallpaperPicture);
    if (width > kLongestWallpaperSide || height > kLongestWallpaperSide)
        throw InputError("the wallpaper picture declares " + std::to_string(width) + "×" +
                         std::to_string(height) + " pixels; at most " +
                         std::to_string(kLongestWallpaperSide) + " on a side is taken");
    Bitmap picture;
    try {
        picture = toolkit::decodePNG(appearance.wallpaperPicture);
    } catch (const std::exception& e) {
        throw InputError(std::string("cannot read the wallpaper picture: ") + e.what());
    }
    if (picture.width <= 0 || picture.height <= 0)
        throw InputError("the wallpaper picture is empty");
    const int columns = std::max(2, static_cast<int>(std::ceil(size.width / kCellPoints)));
    const int rows = std::max(2, static_cast<int>(std::ceil(size.height / kCellPoints)));
    Cells cells = coverCells(picture, size, columns, rows);
    for (int i = 0; i < kBlurPasses; ++i) cells = boxed(cells, columns, rows);
    std::array<double, 3> mean{0, 0, 0};
    for (const auto& c : cells)
        for (int i = 0; i < 3; ++i) mean[i] += c[i] / static_cast<double>(cells.size());
    material.luminance = luminanceOf(mean[0], mean[1], mean[2]);
    const double towards = material.luminance >= kLightMaterial ? 1.0 : 0.0;
    Bitmap blurred{columns, rows, {}};
    blurred.pixels.reserve(cells.size());
    for (const auto& c : cells) {
        const auto pulled = [&](double v) { return v + (towards - v) * kContrastPull; };
        blurred.pixels.push_back(opaque(pulled(c[0]), pulled(c[1]), pulled(c[2])));
    }
    material.flat = Color::sRGB(mean[0], mean[1], mean[2]);
    material.blurred = std::move(blurred);
    return material;
}

void paintMaterial(toolkit::Canvas& canvas, toolkit::Rect bounds, const Material& material) {
    if (material.blurred)
        canvas.drawImage(bounds, *material.blurred);
    else
        canvas.fillRect(bounds, material.flat);
}

Color vibrantInk(const Material& material) {
    return material.luminance >= kLightMaterial ? Color::black() : Color::white();
}

void dim(Bitmap& image, double factor) {
    const auto scaled = [factor](std::uint32_t p, int shift) {
        return static_cast<std::uint32_t>(std::lround((p >> shift & 0xFF) * factor)) << shift;
    };
    for (auto& p : image.pixels)
        p = (p & 0xFF000000u) | scaled(p, 16) | scaled(p, 8) | scaled(p, 0);
}

}  // namespace host::drawing
