#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/toolkit/bitmap.hpp"
#include "platform/toolkit/picture_deflate.hpp"
#include "support/test_support.hpp"

namespace toolkit {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What zlib's inflate makes of a stream (it checks the Adler-32 at its end too); fails the
// test when the stream is not a whole, valid one.
Bytes inflated(const std::string& stream, std::size_t expectedSize) {
    Bytes out(expectedSize + 1);
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END) << (z.msg != nullptr ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Scanlines of `rows` rows of `width` pixels, each byte made by `byte(x, y)`.
template <typename F>
Bytes scanlines(std::size_t width, std::size_t rows, F byte) {
    const std::size_t stride = 4 * width + 1;
    Bytes data(stride * rows);
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < 4 * width; ++x) data[y * stride + 1 + x] = byte(x, y);
    return data;
}

// Bytes whose counts fall off like the Fibonacci numbers, shuffled: an optimal code for them
// is deeper than the 15 bits deflate allows, so the code must be cut down and stay complete.
Bytes skewedBytes(std::mt19937& random) {
    Bytes data;
    double share = 1;
    for (int value = 0; value < 30; ++value, share *= 1.618) {
        const auto count = std::max<std::size_t>(1, static_cast<std::size_t>(200000 / share));
        data.insert(data.end(), count, static_cast<std::uint8_t>(value * 7 + 1));
    }
    std::shuffle(data.begin(), data.end(), random);
    return data;
}

TEST(PictureDeflateTest, InflatesToTheSameBytes) {
    std::mt19937 random(7);
    struct Case {
        std::string name;
        std::size_t width;
        Bytes data;
    };
    const auto noise = [&](std::size_t, std::size_t) {
        return static_cast<std::uint8_t>(random());
    };
    const Case cases[] = {
        {"one pixel", 1, scanlines(1, 1, noise)},
        {"one column", 1,
         scanlines(1, 7, [](std::size_t, std::size_t y) { return y < 3 ? 9 : 200; })},
        {"flat, runs far longer than a match", 300,
         scanlines(300, 40, [](auto, auto) { return 17; })},
        // A stripe that moves right by one pixel a row: the row above matches only shifted.
        {"diagonal edges", 97,
         scanlines(97, 50,
                   [](std::size_t x, std::size_t y) {
                       return static_cast<std::uint8_t>(((x / 4 + y) % 13) * 19);
                   })},
        // The same few "glyphs" again and again at distances that are neither a pixel nor a row.
        {"repeated glyphs", 301,
         scanlines(301, 30,
                   [&](std::size_t x, std::size_t y) {
                       return static_cast<std::uint8_t>((x % 37) * (y % 5) + (x / 400));
                   })},
        // Wider than deflate's window: rows cannot be matched against the row above.
        {"rows wider than the window", 9000,
         scanlines(9000, 3,
                   [](std::size_t x, std::size_t) {
                       return static_cast<std::uint8_t>(x % 4 == 3 ? 255 : x / 40);
                   })},
        // Several blocks, one of them noise between flat ones.
        {"counts too skewed for 15-bit codes", 1000, skewedBytes(random)},
        {"noise between flat stretches", 1014,
         scanlines(1014, 300,
                   [&](std::size_t, std::size_t y) {
                       return y >= 100 && y < 200 ? static_cast<std::uint8_t>(random()) : 40;
                   })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stream = "kept";
        detail::deflatePicture(c.data.data(), c.data.size(), 4 * c.width + 1, stream);
        ASSERT_EQ(stream.substr(0, 4), "kept") << "the stream is appended";
        EXPECT_EQ(inflated(stream.substr(4), c.data.size()), c.data);
    }
}

TEST(PictureDeflateTest, NoiseIsStoredWithLittleOverhead) {
    std::mt19937 random(11);
    const Bytes data =
        scanlines(500, 200, [&](auto, auto) { return static_cast<std::uint8_t>(random()); });
    std::string stream;
    detail::deflatePicture(data.data(), data.size(), 2001, stream);
    EXPECT_EQ(inflated(stream, data.size()), data);
    // zlib's 6 bytes and 5 bytes per stored block of at most 64 KiB (a block per 256 KiB of
    // input starts a new stored run).
    EXPECT_LE(stream.size(), data.size() + 6 + 5 * (data.size() / 65535 + 4));
}

TEST(PictureDeflateTest, FlatPicturesShrinkToAlmostNothing) {
    const Bytes data = scanlines(1014, 474, [](std::size_t x, std::size_t) {
        return static_cast<std::uint8_t>(x % 4 == 3 ? 255 : 20);
    });
    std::string stream;
    detail::deflatePicture(data.data(), data.size(), 4057, stream);
    EXPECT_EQ(inflated(stream, data.size()), data);
    EXPECT_LT(stream.size(), data.size() / 500);
}

// Premultiplied pixels as drawing makes them: no channel above alpha.
Bitmap randomBitmap(int width, int height, std::mt19937& random, bool transparent = false) {
    Bitmap image{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        const std::uint32_t alpha = transparent ? 0 : random() % 256;
        std::uint32_t value = alpha << 24;
        for (int c = 0; c < 3; ++c) value |= (alpha == 0 ? 0 : random() % (alpha + 1)) << (8 * c);
        image.pixels.push_back(value);
    }
    return image;
}

TEST(PNGEncodingTest, EdgeAndNoisePicturesKeepEveryPixel) {
    std::mt19937 random(3);
    Bitmap flatWithText{1013, 37, std::vector<std::uint32_t>(1013 * 37, 0xFF121217)};
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 1013; x += 50) flatWithText.pixels[y * 1013 + x + y % 7] = 0x80808080;
    const struct {
        std::string name;
        Bitmap image;
    } cases[] = {
        {"1x1", Bitmap{1, 1, {0x80402010}}},
        {"1x3", Bitmap{1, 3, {0xFF000000, 0x00000000, 0xFFFFFFFF}}},
        {"3x1 noise", randomBitmap(3, 1, random)},
        {"odd width, flat with marks", flatWithText},
        {"all transparent", randomBitmap(129, 65, random, true)},
        {"noise", randomBitmap(333, 211, random)},
    };
    for (const auto& c : cases) {
        for (PNGCompressor compressor : {PNGCompressor::picture, PNGCompressor::general}) {
            SCOPED_TRACE(testing::Message()
                         << c.name << " compressor " << static_cast<int>(compressor));
            EXPECT_EQ(decodePNG(encodePNG(c.image, {.compressor = compressor})), c.image);
        }
    }
}

TEST(PNGEncodingTest, EveryRecordedPictureReadsBackTheSame) {
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(QW_SOURCE_DIR) / "tests/golden")) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const Bitmap recorded = decodePNG(testing_support::readFile(entry.path()));
        const std::string png = encodePNG(recorded);
        EXPECT_EQ(decodePNG(png), recorded);
        ++pictures;
    }
    EXPECT_GT(pictures, 0);
}

}  // namespace
}  // namespace toolkit
