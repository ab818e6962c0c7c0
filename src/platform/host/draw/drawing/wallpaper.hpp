// What lies under the lock screen's vibrant views: the wallpaper, a colour or a picture, blurred
// into the lock screen's material, and the ink the views are drawn in over it.
#pragma once

#include <optional>

#include "platform/host/draw/screens.hpp"
#include "platform/toolkit/bitmap.hpp"
#include "platform/toolkit/canvas.hpp"

namespace host::drawing {

struct Material {
    toolkit::Color flat = toolkit::Color::black();  // the colour, or the blurred picture's mean
    std::optional<toolkit::Bitmap> blurred;         // the picture under the view, blurred
    double luminance = 0;                           // of the material under the view, 0 to 1
};

// The material under a view `size` points large: a flat wallpaper as it is; a picture scaled to
// cover the view, centred, blurred, and drawn a quarter of the way towards the ink's opposite so
// that what the blur leaves of its detail does not fight the ink.
Material lockScreenMaterial(const Appearance& appearance, toolkit::Size size);

void paintMaterial(toolkit::Canvas& canvas, toolkit::Rect bounds, const Material& material);

// Vibrant content is light over a dark material and dark over a light one.
toolkit::Color vibrantInk(const Material& material);

// Every pixel's colour times `factor`, alpha kept: the always-on display's dimming.
void dim(toolkit::Bitmap& image, double factor);

}  // namespace host::drawing
