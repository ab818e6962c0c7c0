#include "platform/toolkit/bitmap.hpp"

#include <png.h>

#include <stdexcept>
#include <vector>

namespace toolkit {

namespace {

std::uint8_t unpremultiply(std::uint32_t channel, std::uint32_t alpha) {
    return static_cast<std::uint8_t>((channel * 255 + alpha / 2) / alpha);
}

std::uint32_t premultiply(std::uint32_t channel, std::uint32_t alpha) {
    return (channel * alpha + 127) / 255;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// One row in straight (not premultiplied) RGBA, as PNG stores it.
void straightRow(const std::uint32_t* from, int width, std::uint8_t* to) {
    for (int x = 0; x < width; ++x, to += 4) {
        const std::uint32_t value = from[x];
        const std::uint32_t alpha = value >> 24;
        if (alpha == 255) {
            to[0] = static_cast<std::uint8_t>(value >> 16);
            to[1] = static_cast<std::uint8_t>(value >> 8);
            to[2] = static_cast<std::uint8_t>(value);
        } else if (alpha == 0) {
            to[0] = to[1] = to[2] = 0;
        } else {
            to[0] = unpremultiply((value >> 16) & 0xFF, alpha);
            to[1] = unpremultiply((value >> 8) & 0xFF, alpha);
            to[2] = unpremultiply(value & 0xFF, alpha);
        }
        to[3] = static_cast<std::uint8_t>(alpha);
    }
}

// Kept free of objects with destructors: libpng reports errors by longjmp. Rows are converted
// one at a time into `row`, so encoding needs no second copy of the picture.
bool writePNG(std::string* out, const Bitmap* image, std::uint8_t* row) {
    const auto width = static_cast<png_uint_32>(image->width);
    const auto height = static_cast<png_uint_32>(image->height);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, flushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Speed over size: the images are flat colour, which a fast level and the cheap "sub"
    // filter already compress well.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        straightRow(image->pixels.data() + static_cast<std::size_t>(y) * width, image->width, row);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Rgba Bitmap::pixel(int x, int y) const {
    std::uint32_t value = pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x));
    std::uint32_t alpha = value >> 24;
    if (alpha == 0) return {};
    return {unpremultiply((value >> 16) & 0xFF, alpha), unpremultiply((value >> 8) & 0xFF, alpha),
            unpremultiply(value & 0xFF, alpha), static_cast<std::uint8_t>(alpha)};
}

std::string encodePNG(const Bitmap& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        throw std::invalid_argument("encodePNG: the image has no pixels or the wrong number");
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 4);
    std::string out;
    out.reserve(image.pixels.size() / 2);
    if (!writePNG(&out, &image, row.data())) {
        throw std::runtime_error("encodePNG: libpng failed to write the image");
    }
    return out;
}

Bitmap decodePNG(std::string_view bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
        throw std::runtime_error(std::string("decodePNG: ") + png.message);
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, buffer.data(), 0, nullptr) == 0) {
        std::string message = png.message;
        png_image_free(&png);
        throw std::runtime_error("decodePNG: " + message);
    }
    Bitmap image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.reserve(static_cast<std::size_t>(png.width) * png.height);
    for (std::size_t i = 0; i + 3 < buffer.size(); i += 4) {
        std::uint32_t alpha = buffer[i + 3];
        image.pixels.push_back(alpha << 24 | premultiply(buffer[i], alpha) << 16 |
                               premultiply(buffer[i + 1], alpha) << 8 |
                               premultiply(buffer[i + 2], alpha));
    }
    return image;
}

}  // namespace toolkit
