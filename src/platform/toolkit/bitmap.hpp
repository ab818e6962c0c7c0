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

// Which deflate compressor writes the pixels: the toolkit's own, which looks for repeats only
// one pixel and one row back, or libdeflate's general one at a chosen level.
enum class PNGCompressor : std::uint8_t { picture, general };

struct PNGOptions {
    PNGFilter filter = PNGFilter::none;
    int level = 1;  // the general compressor's level, 0 (stored) to 12
    PNGCompressor compressor = PNGCompressor::picture;
};

// PNG with alpha, 8 bits per channel, sRGB. The defaults were chosen on the pictures the host
// draws (flat colour, rows that repeat): unfiltered rows through the picture compressor were
// both the fastest and the smallest, the repeats at a pixel's and a row's distance being all
// that a general compressor at its fastest level finds in them too.
std::string encodePNG(const Bitmap& image);
std::string encodePNG(const Bitmap& image, const PNGOptions& options);

// Any PNG libpng reads, converted to the toolkit's form. Throws std::runtime_error on bad data.
Bitmap decodePNG(std::string_view bytes);

}  // namespace toolkit
