// How alike two pictures look: the mean structural similarity of their luminance.
#pragma once

#include <opencv2/core.hpp>

namespace fidelity {

// `a` and `b`: CV_8UC3, red green blue, the same size. 1 for identical pictures.
double meanSSIM(const cv::Mat& a, const cv::Mat& b);

}  // namespace fidelity
