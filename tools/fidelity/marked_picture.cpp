#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "tools/fidelity/common_scale.hpp"
#include "tools/fidelity/picture_compare.hpp"

namespace fidelity {

namespace {

const cv::Scalar kReferenceInk(230, 0, 230);  // magenta
const cv::Scalar kCandidateInk(0, 190, 0);    // green
constexpr int kGutter = 8;                    // pixels between the two

void outline(cv::Mat& panel, const Box& box, double scale, const cv::Scalar& ink) {
    // Drawn just outside the box, so that the edge it marks stays visible.
    const cv::Point from(static_cast<int>(std::floor(box.x * scale)) - 1,
                         static_cast<int>(std::floor(box.y * scale)) - 1);
    const cv::Point to(static_cast<int>(std::ceil(box.right() * scale)),
                       static_cast<int>(std::ceil(box.bottom() * scale)));
    cv::rectangle(panel, from, to, ink, 1, cv::LINE_8);
}

}  // namespace

toolkit::Bitmap markedPicture(const toolkit::Bitmap& reference, const toolkit::Bitmap& candidate,
                              const Figures& figures, const Options& options) {
    const CommonPictures common = commonPictures(reference, candidate, options);
    const int w = common.reference.cols, h = common.reference.rows;
    cv::Mat sheet(h, 2 * w + kGutter, CV_8UC3, cv::Scalar(128, 128, 128));
    cv::Mat left = sheet(cv::Rect(0, 0, w, h)), right = sheet(cv::Rect(w + kGutter, 0, w, h));
    common.reference.copyTo(left);
    common.candidate.copyTo(right);
    // Both boxes on both sides: a person sees on each picture where the other has the element.
    for (cv::Mat* panel : {&left, &right}) {
        for (const ElementMatch& m : figures.elements) {
            if (m.reference) outline(*panel, *m.reference, common.scale, kReferenceInk);
            if (m.candidate) outline(*panel, *m.candidate, common.scale, kCandidateInk);
        }
    }
    toolkit::Bitmap out{sheet.cols, sheet.rows, {}};
    out.pixels.reserve(static_cast<std::size_t>(sheet.cols) * sheet.rows);
    for (int y = 0; y < sheet.rows; ++y)
        for (int x = 0; x < sheet.cols; ++x) {
            const cv::Vec3b p = sheet.at<cv::Vec3b>(y, x);
            out.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(p[0]) << 16 |
                                 static_cast<std::uint32_t>(p[1]) << 8 | p[2]);
        }
    return out;
}

}  // namespace fidelity
