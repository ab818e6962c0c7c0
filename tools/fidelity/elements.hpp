// A picture's elements: the shapes and lines of text a person would point at, found from its
// pixels alone.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "platform/toolkit/bitmap.hpp"
#include "tools/fidelity/picture_compare.hpp"

namespace fidelity {

struct Element {
    ElementKind kind = ElementKind::shape;
    Box box;               // points; a text line's is its ink box
    toolkit::Rgba colour;  // opaque
};

// `rgb`: CV_8UC3, red green blue, opaque, at `scale` pixels per point. The background (the most
// common colour along the border) is no element; regions of near-uniform colour inside it are,
// nested ones too. Anti-aliased fringes are dropped, holes (a letter's counter, a ring's middle)
// belong to what surrounds them, and glyph-sized regions of one colour in a row are one line of
// text. In reading order.
std::vector<Element> findElements(const cv::Mat& rgb, double scale);

}  // namespace fidelity
