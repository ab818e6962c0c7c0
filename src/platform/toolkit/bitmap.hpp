// Raster images (bitmaps) as the toolkit draws them, their PNG encoding and decoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
    constexpr bool operator==(const Rgba&) const = default;
};

// Pixels in sRGB, row after row from the top.
struct Bitmap {
    int width = 0;
    int height = 0;
    // Premultiplied by alpha, 0xAARRGGBB, the way the drawing produced them.
    std::vector<std::uint32_t> pixels;

    // The pixel at (x, y) with its colour no longer premultiplied.
    Rgba pixel(int x, int y) const;
    bool operator==(const Bitmap&) const = default;
};

// How the scanlines are prepared for compression: every row gets the same PNG filter.
enum class PNGFilter : std::uint8_t { none = 0, sub = 1, up = 2 };

struct PNGOptions {
    PNGFilter filter = PNGFilter::none;
    int level = 1;  // deflate level, 0 (stored) to 12
};

// PNG with alpha, 8 bits per channel, sRGB. The defaults were chosen on the pictures the host
// draws (flat colour, rows that repeat): unfiltered rows at level 1 were both the fastest and
// the smallest, the compressor finding repeats at a pixel's and a row's distance itself.
std::string encodePNG(const Bitmap& image);
std::string encodePNG(const Bitmap& image, const PNGOptions& options);

// Any PNG libpng reads, converted to the toolkit's form. Throws std::runtime_error on bad data.
Bitmap decodePNG(std::string_view bytes);

}  // namespace toolkit
