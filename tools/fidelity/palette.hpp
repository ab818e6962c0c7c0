// The colours a picture is made of: the flat fills its regions are painted in, without the blends
// that anti-aliasing leaves along their edges.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace fidelity {

// `rgb`: CV_8UC3. The first colour is `background`; the others are the colours that cover at
// least one square point (at `scale`), most common first, each standing for the colours within a
// few steps of it. A colour between two more common ones whose pixels lie mostly where those two
// meet is an edge's blend, not a fill, and is left out.
std::vector<cv::Vec3b> pictureColours(const cv::Mat& rgb, cv::Vec3b background, double scale);

// Each pixel's nearest colour of `palette`, as its index.
cv::Mat nearestColours(const cv::Mat& rgb, const std::vector<cv::Vec3b>& palette);

}  // namespace fidelity
