#include "platform/toolkit/bitmap.hpp"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/toolkit/picture_deflate.hpp"

namespace toolkit {

namespace {

std::uint8_t unpremultiply(std::uint32_t channel, std::uint32_t alpha) {
    return static_cast<std::uint8_t>((channel * 255 + alpha / 2) / alpha);
}

std::uint32_t premultiply(std::uint32_t channel, std::uint32_t alpha) {
    return (channel * alpha + 127) / 255;
}

// One row in straight (not premultiplied) RGBA, as PNG stores it. Opaque pixels only change
// byte order, in a first pass without branches; the few that are not opaque (edges, corners,
// shadows, tints) are then divided out one by one, in the rows that have any.
void straightRow(const std::uint32_t* from, int width, std::uint8_t* to) {
    std::uint32_t opaque = 0xFF;
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels at a time in one vector register (of any target: the compiler splits it
        // where registers are narrower): red and blue change places, green and alpha stay.
        using Four = std::uint32_t __attribute__((vector_size(16)));
        Four all = {~0u, ~0u, ~0u, ~0u};
        for (; x + 3 < width; x += 4) {
            Four four;
            std::memcpy(&four, from + x, 16);
            all &= four;
            four = (four & 0xFF00FF00u) | ((four >> 16) & 0xFFu) | ((four & 0xFFu) << 16);
            std::memcpy(to + 4 * x, &four, 16);
        }
        opaque &= (all[0] & all[1] & all[2] & all[3]) >> 24;
    }
    for (; x < width; ++x) {
        const std::uint32_t value = from[x];
        opaque &= value >> 24;
        to[4 * x] = static_cast<std::uint8_t>(value >> 16);
        to[4 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        to[4 * x + 2] = static_cast<std::uint8_t>(value);
        to[4 * x + 3] = static_cast<std::uint8_t>(value >> 24);
    }
    if (opaque == 0xFF) return;
    for (x = 0; x < width; ++x) {
        const std::uint32_t value = from[x];
        const std::uint32_t alpha = value >> 24;
        std::uint8_t* pixel = to + 4 * x;
        if (alpha == 255) continue;
        if (alpha == 0) {
            pixel[0] = pixel[1] = pixel[2] = 0;
        } else {
            pixel[0] = unpremultiply((value >> 16) & 0xFF, alpha);
            pixel[1] = unpremultiply((value >> 8) & 0xFF, alpha);
            pixel[2] = unpremultiply(value & 0xFF, alpha);
        }
    }
}

// Replaces a straight row by its filtered form; `above` is the previous straight row (none
// for the first).
void filterRow(PNGFilter filter, std::uint8_t* row, const std::uint8_t* above, std::size_t size) {
    switch (filter) {
        case PNGFilter::none:
            return;
        case PNGFilter::sub:
            // Backwards, so every byte still sees its unfiltered left neighbour.
            for (std::size_t i = size; i-- > 4;)
                row[i] = static_cast<std::uint8_t>(row[i] - row[i - 4]);
            return;
        case PNGFilter::up:
            if (above == nullptr) return;
            for (std::size_t i = 0; i < size; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] - above[i]);
            return;
    }
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

// One chunk: length, type, data, and the CRC-32 of type and data.
void appendChunk(std::string& out, const char (&type)[5], const void* data, std::size_t size) {
    appendBigEndian(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.append(type, 4);
    if (size > 0) out.append(static_cast<const char*>(data), size);
    const std::uint32_t crc =
        libdeflate_crc32(0, out.data() + typeAt, static_cast<std::size_t>(out.size() - typeAt));
    appendBigEndian(out, crc);
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A compressor holds several hundred kilobytes of tables, so each thread keeps one per level.
libdeflate_compressor* compressorFor(int level) {
    thread_local std::array<std::unique_ptr<libdeflate_compressor, CompressorDeleter>, 13> kept;
    auto& slot = kept.at(static_cast<std::size_t>(level));
    if (!slot) slot.reset(libdeflate_alloc_compressor(level));
    if (!slot) throw std::runtime_error("encodePNG: cannot allocate a compressor");
    return slot.get();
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
    return encodePNG(image, PNGOptions{});
}

std::string encodePNG(const Bitmap& image, const PNGOptions& options) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        throw std::invalid_argument("encodePNG: the image has no pixels or the wrong number");
    }
    if (options.level < 0 || options.level > 12)
        throw std::invalid_argument("encodePNG: the level must be 0 to 12");
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    if (width > 0x7FFFFFFF / 4 || height > 0x7FFFFFFF)
        throw std::invalid_argument("encodePNG: the image is too large for one PNG");

    // The scanlines as PNG defines them: a filter byte, then the filtered RGBA bytes. The
    // compressor takes them whole, so they are laid out once in one buffer.
    const std::size_t rowBytes = width * 4;
    const std::size_t stride = rowBytes + 1;
    // The buffer is kept by the thread from one picture to the next: a fresh one of this size
    // is mapped anew by the allocator, and faulting its pages in cost a quarter of the time.
    const std::size_t scanlineBytes = stride * height;
    thread_local detail::ScratchBuffer<std::uint8_t> kept;
    std::uint8_t* const scanlines = kept.get(scanlineBytes);
    std::vector<std::uint8_t> previous, current(rowBytes);
    if (options.filter == PNGFilter::up) previous.resize(rowBytes);
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* line = scanlines + y * stride;
        std::uint8_t* row = line + 1;
        line[0] = static_cast<std::uint8_t>(options.filter);
        if (options.filter == PNGFilter::up) {
            straightRow(image.pixels.data() + y * width, image.width, current.data());
            std::copy(current.begin(), current.end(), row);
            filterRow(options.filter, row, y == 0 ? nullptr : previous.data(), rowBytes);
            previous.swap(current);
        } else {
            straightRow(image.pixels.data() + y * width, image.width, row);
            filterRow(options.filter, row, nullptr, rowBytes);
        }
    }

    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    std::string out;
    out.append(kSignature, 8);
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // 8 bits per channel, RGBA, deflate, adaptive filtering, not interlaced.
    header.append({'\x08', '\x06', '\x00', '\x00', '\x00'});
    appendChunk(out, "IHDR", header.data(), header.size());
    // The drawing is in sRGB; rendering intent perceptual.
    const char intent = 0;
    appendChunk(out, "sRGB", &intent, 1);

    // The pixel data is compressed straight into its chunk, whose length is filled in after.
    const std::size_t lengthAt = out.size();
    appendBigEndian(out, 0);
    out.append("IDAT", 4);
    const std::size_t dataAt = out.size();
    if (options.compressor == PNGCompressor::picture) {
        detail::deflatePicture(scanlines, scanlineBytes, stride, out);
    } else {
        libdeflate_compressor* compressor = compressorFor(options.level);
        const std::size_t bound = libdeflate_zlib_compress_bound(compressor, scanlineBytes);
        const auto idat = std::make_unique_for_overwrite<char[]>(bound);
        const std::size_t compressed =
            libdeflate_zlib_compress(compressor, scanlines, scanlineBytes, idat.get(), bound);
        if (compressed == 0) throw std::runtime_error("encodePNG: compression failed");
        out.append(idat.get(), compressed);
    }
    const std::size_t compressed = out.size() - dataAt;
    if (compressed > 0x7FFFFFFF) throw std::runtime_error("encodePNG: the image is too large");
    for (int b = 0; b < 4; ++b)
        out[lengthAt + static_cast<std::size_t>(b)] =
            static_cast<char>(static_cast<std::uint32_t>(compressed) >> (24 - 8 * b));
    appendBigEndian(out, libdeflate_crc32(0, out.data() + lengthAt + 4, compressed + 4));
    appendChunk(out, "IEND", nullptr, 0);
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
