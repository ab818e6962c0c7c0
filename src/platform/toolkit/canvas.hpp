// A drawing surface in points (raster or SVG) that paints laid-out views and host backdrops.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/bitmap.hpp"
#include "platform/toolkit/color.hpp"
#include "platform/toolkit/fonts.hpp"
#include "platform/toolkit/geometry.hpp"
#include "platform/toolkit/layout.hpp"
#include "platform/toolkit/result.hpp"

namespace toolkit {

class Canvas {
  public:
    // `points` at `scale` pixels per point; starts fully transparent. The size and scale are
    // often a person's input, so a canvas that cannot be made is an error the caller handles.
    static Result<Canvas> makeRaster(Size points, double scale);
    // The same, for callers to whom a canvas that cannot be made is a fault: throws
    // std::invalid_argument for a bad scale or size, std::runtime_error when no surface is made.
    static Canvas raster(Size points, double scale);
    // An SVG document `points` wide and high, one CSS pixel per point.
    static Canvas svg(Size points);

    Canvas(Canvas&&) noexcept;
    Canvas& operator=(Canvas&&) noexcept;
    ~Canvas();

    Size size() const;
    double scale() const;

    // Shapes for what the host paints itself: container shapes, backdrops, the island.
    void fillRect(Rect rect, Color color);
    void fillRoundedRect(Rect rect, double cornerRadius, Color color);
    void fillEllipse(Rect rect, Color color);
    // A picture stretched over `rect`, smoothly interpolated between its pixels.
    void drawImage(Rect rect, const Bitmap& image);
    // Limits everything drawn afterwards to the shape, until the matching restore().
    void clipRoundedRect(Rect rect, double cornerRadius);
    void save();
    void restore();

    // Paints every element of `layout`, in order, where its frames say.
    void draw(const LayoutResult& layout);

    // Every run of text drawn so far with the face it came out in.
    const std::vector<FaceUse>& faces() const;

    // The pixels so far (raster canvases only).
    Bitmap image() const;
    // The pixels without a copy; nothing can be drawn afterwards.
    Bitmap takeImage();
    // Ends the document and returns it (SVG canvases only); nothing can be drawn afterwards.
    std::string finishSVG();

  private:
    struct State;
    explicit Canvas(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace toolkit
