#include "tools/fidelity/alignment.hpp"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace fidelity {

Translation bestTranslation(const cv::Mat& reference, const cv::Mat& candidate, double scale) {
    cv::Mat a, b, fa, fb;
    cv::cvtColor(reference, a, cv::COLOR_RGB2GRAY);
    cv::cvtColor(candidate, b, cv::COLOR_RGB2GRAY);
    a.convertTo(fa, CV_64F);
    b.convertTo(fb, CV_64F);
    // A flat picture has no structure to correlate: its transform is all zero but for the mean.
    cv::Scalar meanA, devA, meanB, devB;
    cv::meanStdDev(fa, meanA, devA);
    cv::meanStdDev(fb, meanB, devB);
    if (devA[0] < 1e-9 || devB[0] < 1e-9 || fa.rows < 2 || fa.cols < 2) return {};
    // The window keeps the pictures' edges, where the transform wraps around, from correlating.
    cv::Mat window;
    cv::createHanningWindow(window, fa.size(), CV_64F);
    const cv::Point2d shift = cv::phaseCorrelate(fa, fb, window);
    if (!std::isfinite(shift.x) || !std::isfinite(shift.y)) return {};
    return {shift.x / scale, shift.y / scale};
}

}  // namespace fidelity
