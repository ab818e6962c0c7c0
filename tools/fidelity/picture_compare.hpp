// A reference picture the platform drew against the picture our toolkit draws of the same view:
// how many pixels agree, how alike the two look, and where each shape and line of text moved.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/toolkit/bitmap.hpp"

namespace fidelity {

// In points, from the picture's top-left corner.
struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool operator==(const Box&) const = default;
};

// How far the whole candidate lies from the reference, in points.
struct Translation {
    double x = 0, y = 0;
};

enum class ElementKind { shape, text };
const char* toString(ElementKind kind);

// One element of either picture, paired with its counterpart when it has one. The glyphs' own
// outlines never count: the platform's face cannot be shipped, so text is judged by its line's
// ink box alone (position, cap height, and through the lines' positions the line height).
struct ElementMatch {
    ElementKind kind = ElementKind::shape;
    std::optional<Box> reference, candidate;  // one side absent: unmatched
    // A shape's: the largest of its four edges' differences. A text line's: the larger of its top's
    // and bottom's, and across, the best agreeing of its leading edge, centre and trailing edge
    // (its width is the face's advances).
    double offset = 0;
    double dx = 0, dy = 0, dwidth = 0, dheight = 0;               // candidate minus reference
    std::optional<toolkit::Rgba> referenceColor, candidateColor;  // opaque sRGB
};

struct Options {
    double referenceScale = 3;  // pixels per point
    double candidateScale = 3;
    int tolerance = 16;  // per channel, 0...255
};

struct Figures {
    double withinTolerance = 0;  // share of pixels, at the common scale, within tolerance
    double ssim = 0;             // mean structural similarity of the luminance
    double largestShapeOffset = 0, largestTextOffset = 0;  // over matched elements
    // The translation that best lays the candidate over the reference. Reported only: an
    // element's offset is what a person sees, so it is never taken off.
    Translation alignment;
    std::vector<ElementMatch> elements;
    int unmatchedReference = 0, unmatchedCandidate = 0;
};

// Pictures that cannot be compared: not a PNG, larger than the host ever draws, invalid options,
// or of different sizes in points (a different canvas is a different case, not a poor match).
class PictureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Both pictures are brought to the larger of the two scales and laid over the reference's own
// border colour, so that transparency does not count. Throws PictureError.
Figures comparePictures(const toolkit::Bitmap& reference, const toolkit::Bitmap& candidate,
                        const Options& options);

nlohmann::json toJson(const Figures& figures);

// For a person: the reference and the candidate side by side at the common scale, each element's
// reference box drawn in magenta and its candidate box in green on both.
toolkit::Bitmap markedPicture(const toolkit::Bitmap& reference, const toolkit::Bitmap& candidate,
                              const Figures& figures, const Options& options);

}  // namespace fidelity
