#include "tools/fidelity/picture_file.hpp"

#include <cstdint>
#include <exception>
#include <string>

#include "tools/fidelity/picture_bound.hpp"
#include "tools/fidelity/picture_compare.hpp"

namespace fidelity {

namespace {

// The width and height the IHDR chunk declares, or nothing when the bytes do not start as a
// PNG does (the decoder then says what is wrong).
bool declaredSize(std::string_view png, std::uint32_t& width, std::uint32_t& height) {
    static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
    if (png.size() < 24 || png.substr(0, 8) != kSignature || png.substr(12, 4) != "IHDR")
        return false;
    const auto number = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    width = number(16);
    height = number(20);
    return true;
}

}  // namespace

toolkit::Bitmap readPicture(std::string_view png, const std::string& name) {
    std::uint32_t width = 0, height = 0;
    if (declaredSize(png, width, height) &&
        (width > kLongestPictureSide || height > kLongestPictureSide))
        throw PictureError(name + ": declares " + std::to_string(width) + "×" +
                           std::to_string(height) + " pixels, larger than any picture the host " +
                           "draws (" + std::to_string(kLongestPictureSide) + " on a side at most)");
    toolkit::Bitmap picture;
    try {
        picture = toolkit::decodePNG(png);
    } catch (const std::exception& e) {
        throw PictureError(name + ": not a readable PNG: " + e.what());
    }
    if (picture.width <= 0 || picture.height <= 0)
        throw PictureError(name + ": the picture is empty");
    return picture;
}

}  // namespace fidelity
