// The translation that best lays one picture over the other.
#pragma once

#include <opencv2/core.hpp>

#include "tools/fidelity/picture_compare.hpp"

namespace fidelity {

// In points (pixels / scale): where the candidate's content lies relative to the reference's,
// positive to the right and down. Found by phase correlation of the luminance, to a fraction of
// a pixel; none (0, 0) when the pictures are flat.
Translation bestTranslation(const cv::Mat& reference, const cv::Mat& candidate, double scale);

}  // namespace fidelity
