// Comparing a drawn picture with its reference, on the drawing side where PNG is read.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/drawing.hpp"
#include "platform/toolkit/bitmap.hpp"

namespace host::drawing {

namespace {

toolkit::Bitmap decoded(const std::string& png, const char* which) {
    try {
        return toolkit::decodePNG(png);
    } catch (const std::exception& e) {
        throw InputError(std::string("the ") + which + " picture is not a PNG: " + e.what());
    }
}

}  // namespace

PictureComparison comparePictures(const std::string& expectedPng, const std::string& actualPng,
                                  int channelTolerance) {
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
    result.diffPng = toolkit::encodePNG(diff);
    return result;
}

}  // namespace host::drawing
