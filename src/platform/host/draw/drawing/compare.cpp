// Comparing a drawn picture with its reference, on the drawing side where PNG is read.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/drawing.hpp"
#include "platform/toolkit/bitmap.hpp"

namespace host::drawing {

namespace {

// The size a PNG's header gives, when the bytes start as a PNG does.
std::optional<std::pair<int, int>> headerSize(const std::string& png) {
    static const std::string kSignature = "\x89PNG\r\n\x1a\n";
    if (png.size() < 24 || png.compare(0, 8, kSignature) != 0 || png.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    const auto number = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    const auto w = number(16), h = number(20);
    // Sides past 2^31 - 1 are not a PNG's: the decoder says what is wrong with it.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return std::nullopt;
    return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
}

// The longest side of any picture the host draws: the largest screen at the largest scale.
int longestSide() {
    double side = 0;
    for (const auto& d : devices()) side = std::max({side, d.screen.width, d.screen.height});
    return static_cast<int>(side * 3);
}

toolkit::Bitmap decoded(const std::string& png, const char* which) {
    // A header that declares a picture larger than any the host draws is refused before its
    // pixels are allocated: 66 bytes may declare 65535 by 65535.
    if (const auto size = headerSize(png);
        size && std::max(size->first, size->second) > longestSide())
        throw InputError(std::string("the ") + which + " picture declares " +
                         std::to_string(size->first) + "×" + std::to_string(size->second) +
                         " pixels, larger than any the host draws (" +
                         std::to_string(longestSide()) + " on a side at most)");
    try {
        return toolkit::decodePNG(png);
    } catch (const std::exception& e) {
        throw InputError(std::string("the ") + which + " picture is not a PNG: " + e.what());
    }
}

}  // namespace

PictureComparison comparePictures(const std::string& expectedPng, const std::string& actualPng,
                                  int channelTolerance) {
    // The same bytes are the same picture: a case that passes is not decoded at all.
    if (expectedPng == actualPng) {
        if (const auto size = headerSize(actualPng)) {
            PictureComparison same;
            same.sameSize = true;
            same.width = size->first;
            same.height = size->second;
            return same;
        }
    }
    const toolkit::Bitmap want = decoded(expectedPng, "expected");
    const toolkit::Bitmap got = decoded(actualPng, "actual");
    PictureComparison result;
    result.width = got.width;
    result.height = got.height;
    result.sameSize = got.width == want.width && got.height == want.height;
    toolkit::Bitmap diff = got;
    const long pixels = static_cast<long>(got.width) * got.height;
    if (!result.sameSize) {
        result.differing = pixels;
        std::fill(diff.pixels.begin(), diff.pixels.end(), 0xFFFF0000u);
    } else {
        for (int y = 0; y < got.height; ++y) {
            for (int x = 0; x < got.width; ++x) {
                const auto a = got.pixel(x, y), b = want.pixel(x, y);
                const int d = std::max({std::abs(a.red - b.red), std::abs(a.green - b.green),
                                        std::abs(a.blue - b.blue), std::abs(a.alpha - b.alpha)});
                const bool off = d > channelTolerance;
                result.differing += off;
                auto& p = diff.pixels[static_cast<std::size_t>(y) * got.width + x];
                // A dim, opaque copy keeps the picture readable under the red.
                p = off ? 0xFFFF0000u
                        : 0xFF000000u | (((p >> 16 & 0xFF) / 4 + 0xC0) << 16) |
                              (((p >> 8 & 0xFF) / 4 + 0xC0) << 8) | ((p & 0xFF) / 4 + 0xC0);
            }
        }
    }
    result.share =
        pixels > 0 ? static_cast<double>(result.differing) / pixels : (result.sameSize ? 0.0 : 1.0);
    // Only a picture that differs has a difference to show.
    if (result.differing > 0) result.diffPng = toolkit::encodePNG(diff);
    return result;
}

}  // namespace host::drawing
