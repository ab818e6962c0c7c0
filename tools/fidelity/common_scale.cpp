#include "tools/fidelity/common_scale.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>

namespace fidelity {

namespace {

std::string points(double pixels, double scale) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(pixels / scale * 100) / 100);
    return text;
}

void checkBitmap(const toolkit::Bitmap& picture, const char* which) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() !=
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        throw PictureError(std::string("the ") + which + " picture has no pixels or fewer than " +
                           "its size needs");
}

// Premultiplied pixels laid over an opaque backdrop: colour + (1 - alpha) × backdrop.
cv::Mat composited(const toolkit::Bitmap& picture, toolkit::Rgba backdrop) {
    cv::Mat out(picture.height, picture.width, CV_8UC3);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            const int alpha = static_cast<int>(p >> 24);
            const auto over = [&](int premultiplied, int under) {
                return cv::saturate_cast<std::uint8_t>(premultiplied +
                                                       ((255 - alpha) * under + 127) / 255);
            };
            row[x] = {over(static_cast<int>(p >> 16 & 0xFF), backdrop.red),
                      over(static_cast<int>(p >> 8 & 0xFF), backdrop.green),
                      over(static_cast<int>(p & 0xFF), backdrop.blue)};
        }
    }
    return out;
}

}  // namespace

toolkit::Rgba borderColor(const toolkit::Bitmap& picture) {
    std::map<std::uint32_t, int> counts;
    const auto count = [&](int x, int y) {
        ++counts[picture.pixels[static_cast<std::size_t>(y) * picture.width + x]];
    };
    for (int x = 0; x < picture.width; ++x) {
        count(x, 0);
        count(x, picture.height - 1);
    }
    for (int y = 0; y < picture.height; ++y) {
        count(0, y);
        count(picture.width - 1, y);
    }
    // Ties go to the smallest value, so that the choice does not depend on the map's order.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    toolkit::Bitmap one{1, 1, {most->first}};
    toolkit::Rgba colour = one.pixel(0, 0);
    if (colour.alpha == 0) return {255, 255, 255, 255};
    colour.alpha = 255;
    return colour;
}

cv::Vec3b borderColor(const cv::Mat& rgb) {
    std::map<std::uint32_t, int> counts;
    const auto count = [&](int x, int y) {
        const cv::Vec3b p = rgb.at<cv::Vec3b>(y, x);
        ++counts[static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]];
    };
    for (int x = 0; x < rgb.cols; ++x) {
        count(x, 0);
        count(x, rgb.rows - 1);
    }
    for (int y = 0; y < rgb.rows; ++y) {
        count(0, y);
        count(rgb.cols - 1, y);
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    const std::uint32_t v = most->first;
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8 & 0xFF),
            static_cast<std::uint8_t>(v & 0xFF)};
}

CommonPictures commonPictures(const toolkit::Bitmap& reference, const toolkit::Bitmap& candidate,
                              const Options& options) {
    const auto validScale = [](double s) { return std::isfinite(s) && s > 0 && s <= 16; };
    if (!validScale(options.referenceScale) || !validScale(options.candidateScale))
        throw PictureError("a scale must be a number of pixels per point above 0 and at most 16");
    if (options.tolerance < 0 || options.tolerance > 255)
        throw PictureError("the tolerance must be from 0 to 255");
    checkBitmap(reference, "reference");
    checkBitmap(candidate, "candidate");

    CommonPictures out;
    out.scale = std::max(options.referenceScale, options.candidateScale);
    // The sizes at the common scale are checked before any pixel is resampled: a small picture
    // declared at a small scale against a large one would otherwise be blown up first.
    const auto sizeAt = [&](const toolkit::Bitmap& picture, double scale) {
        const double factor = out.scale / scale;
        return std::pair<double, double>(std::round(picture.width * factor),
                                         std::round(picture.height * factor));
    };
    const auto [rw, rh] = sizeAt(reference, options.referenceScale);
    const auto [cw, ch] = sizeAt(candidate, options.candidateScale);
    // A pixel apart is rounding; more is another canvas, and a comparison of two canvases would
    // blame every element for the difference.
    if (std::abs(rw - cw) > 1 || std::abs(rh - ch) > 1)
        throw PictureError("the pictures differ in size: the reference is " +
                           points(reference.width, options.referenceScale) + "×" +
                           points(reference.height, options.referenceScale) +
                           " pt and the candidate " +
                           points(candidate.width, options.candidateScale) + "×" +
                           points(candidate.height, options.candidateScale) + " pt");

    out.backdrop = borderColor(reference);
    out.referenceOwn = composited(reference, out.backdrop);
    out.candidateOwn = composited(candidate, out.backdrop);
    const auto atScale = [&](const cv::Mat& rgb, double width, double height) {
        if (rgb.cols == width && rgb.rows == height) return rgb;
        cv::Mat resized;
        cv::resize(rgb, resized, cv::Size(static_cast<int>(width), static_cast<int>(height)), 0, 0,
                   cv::INTER_LINEAR);
        return resized;
    };
    out.reference = atScale(out.referenceOwn, rw, rh);
    out.candidate = atScale(out.candidateOwn, cw, ch);
    const cv::Rect both(0, 0, std::min(out.reference.cols, out.candidate.cols),
                        std::min(out.reference.rows, out.candidate.rows));
    out.reference = out.reference(both).clone();
    out.candidate = out.candidate(both).clone();
    return out;
}

}  // namespace fidelity
