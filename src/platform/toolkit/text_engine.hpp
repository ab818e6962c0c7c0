// Text shaping with Pango for layout and drawing, private to the toolkit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/fonts.hpp"
#include "platform/toolkit/layout.hpp"
#include "platform/toolkit/text_fit.hpp"

// Only the name: Cairo itself stays inside the .cpp files.
typedef struct _cairo cairo_t;

namespace toolkit::detail {

// Fitting's measure over Pango: widths of shaped lines and Pango's line breaking.
const TextMeasure& shapedTextMeasure();

// Draws one line with its baseline's left end at `origin` in the current source, and records
// the faces its runs used.
void showTextLine(cairo_t* cr, std::string_view line, const ResolvedFont& font, Point origin,
                  std::vector<FaceUse>* uses);

}  // namespace toolkit::detail
