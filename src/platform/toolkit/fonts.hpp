// The faces texts are drawn in, and a check of the face Pango actually used for each run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/font.hpp"
#include "platform/toolkit/layout.hpp"

namespace toolkit {

// The family chosen for a design: "Inter" for the default design, "Nunito" for rounded.
std::string_view familyFor(FontDesign design);

// One run of text as shaped: the face it came out in and whether any glyph was missing.
struct FaceUse {
    std::string text;
    std::string family;          // what Pango drew it in
    std::string expectedFamily;  // what the font asked for
    int weight = 400;            // CSS-style, 100...900
    bool missingGlyphs = false;

    bool asChosen() const { return family == expectedFamily && !missingGlyphs; }
    bool operator==(const FaceUse&) const = default;
};

// The runs `text` shapes into with `font`. Expected: one family, familyFor(font.design).
std::vector<FaceUse> facesUsed(std::string_view text, const ResolvedFont& font);

// The runs that did not come out as chosen, each described on one line; empty when all did.
std::vector<std::string> wrongFaces(const std::vector<FaceUse>& uses);

// The advance width of `text` on one line, in points.
double textAdvance(std::string_view text, const ResolvedFont& font);

}  // namespace toolkit
