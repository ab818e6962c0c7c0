#include "tools/fidelity/ssim.hpp"

#include <opencv2/imgproc.hpp>

namespace fidelity {

namespace {

cv::Mat luminance(const cv::Mat& rgb) {
    cv::Mat grey, out;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    grey.convertTo(out, CV_64F);
    return out;
}

cv::Mat window(const cv::Mat& m) {
    cv::Mat out;
    cv::GaussianBlur(m, out, cv::Size(11, 11), 1.5, 1.5, cv::BORDER_REPLICATE);
    return out;
}

}  // namespace

// Structural similarity as Wang, Bovik, Sheikh and Simoncelli defined it (2004): local means,
// variances and covariance under an 11×11 Gaussian window of sigma 1.5, with C1 = (0.01 × 255)²
// and C2 = (0.03 × 255)², averaged over the picture. OpenCV's contrib quality module computes the
// same, but Debian's package of it brings Qt and an OCR engine along; imgproc's GaussianBlur is
// all the window needs. Identical inputs take identical steps, so their similarity is exactly 1.
double meanSSIM(const cv::Mat& a, const cv::Mat& b) {
    constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
    constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
    const cv::Mat x = luminance(a), y = luminance(b);
    const cv::Mat muX = window(x), muY = window(y);
    const cv::Mat muXX = muX.mul(muX), muYY = muY.mul(muY), muXY = muX.mul(muY);
    const cv::Mat sigmaXX = window(x.mul(x)) - muXX;
    const cv::Mat sigmaYY = window(y.mul(y)) - muYY;
    const cv::Mat sigmaXY = window(x.mul(y)) - muXY;
    const cv::Mat numerator = (2 * muXY + kC1).mul(2 * sigmaXY + kC2);
    const cv::Mat denominator = (muXX + muYY + kC1).mul(sigmaXX + sigmaYY + kC2);
    cv::Mat map;
    cv::divide(numerator, denominator, map);
    return cv::mean(map)[0];
}

}  // namespace fidelity
