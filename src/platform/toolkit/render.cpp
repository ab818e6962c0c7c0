#include "platform/toolkit/render.hpp"

#include <utility>

namespace toolkit {

namespace {

LayoutResult layoutFor(const View& view, const RenderRequest& request) {
    Rect bounds = request.content.value_or(Rect{0, 0, request.canvas.width, request.canvas.height});
    return layoutIn(view, bounds, request.environment);
}

void paint(Canvas& canvas, const LayoutResult& layout, const RenderRequest& request) {
    canvas.save();
    if (request.backdrop) request.backdrop(canvas, layout);
    canvas.draw(layout);
    canvas.restore();
}

}  // namespace

RenderResult render(const View& view, const RenderRequest& request) {
    LayoutResult layout = layoutFor(view, request);
    Canvas canvas = Canvas::raster(request.canvas, request.scale);
    paint(canvas, layout, request);
    std::vector<FaceUse> faces = canvas.faces();
    return {canvas.takeImage(), std::move(layout), std::move(faces)};
}

SVGResult renderSVG(const View& view, const RenderRequest& request) {
    LayoutResult layout = layoutFor(view, request);
    Canvas canvas = Canvas::svg(request.canvas);
    paint(canvas, layout, request);
    std::vector<FaceUse> faces = canvas.faces();
    return {canvas.finishSVG(), std::move(layout), std::move(faces)};
}

}  // namespace toolkit
