// One call from a view to pixels or SVG: lay out in a content rectangle, paint the host's
// backdrop, draw.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/bitmap.hpp"
#include "platform/toolkit/canvas.hpp"
#include "platform/toolkit/fonts.hpp"
#include "platform/toolkit/layout.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {

struct RenderRequest {
    Size canvas;       // in points
    double scale = 3;  // pixels per point; raster output only
    // Where the view is laid out: it is proposed this size and centred in it. Absent: the
    // whole canvas.
    std::optional<Rect> content = {};
    Environment environment = {};
    // Called before the view is drawn, after layout: paint a container shape or backdrop and
    // clip to it. Gets the layout, e.g. to paint the container background the view asked for.
    std::function<void(Canvas&, const LayoutResult&)> backdrop = {};
};

struct RenderResult {
    Bitmap image;
    LayoutResult layout;
    std::vector<FaceUse> faces;  // every run of text with the face it was drawn in
};

RenderResult render(const View& view, const RenderRequest& request);

struct SVGResult {
    std::string svg;
    LayoutResult layout;
    std::vector<FaceUse> faces;
};

SVGResult renderSVG(const View& view, const RenderRequest& request);

}  // namespace toolkit
