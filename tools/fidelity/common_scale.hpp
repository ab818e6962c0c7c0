// Bringing a reference and a candidate to one scale and one opaque backdrop, so that pixels can be
// compared one for one.
#pragma once

#include <opencv2/core.hpp>

#include "platform/toolkit/bitmap.hpp"
#include "tools/fidelity/picture_compare.hpp"

namespace fidelity {

struct CommonPictures {
    cv::Mat reference, candidate;  // CV_8UC3, red green blue, opaque, the same size
    double scale = 1;              // pixels per point of both
    toolkit::Rgba backdrop;        // what transparent pixels were laid over
    // Each over the same backdrop at its own scale: resampling blends neighbouring fills into
    // colours neither picture has, so elements are looked for here and measured in points.
    cv::Mat referenceOwn, candidateOwn;
};

// The larger of the two scales is kept and the other picture resampled to it. Throws
// PictureError for options out of range, a bitmap whose pixels do not fill its size, or sizes
// in points that differ by more than a pixel.
CommonPictures commonPictures(const toolkit::Bitmap& reference, const toolkit::Bitmap& candidate,
                              const Options& options);

// The most common colour along the picture's border, opaque: the colour a transparent border
// is not, white, when every border pixel is clear.
toolkit::Rgba borderColor(const toolkit::Bitmap& picture);
cv::Vec3b borderColor(const cv::Mat& rgb);

}  // namespace fidelity
