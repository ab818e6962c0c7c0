// Symbol images (Image(systemName:)) as vector paths of our own drawing, registered by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/geometry.hpp"

namespace toolkit {

// One step of an outline, in the symbol's own box: (0, 0) top-left, (1, 1) bottom-right.
struct PathCommand {
    enum class Verb { moveTo, lineTo, curveTo, close };
    Verb verb = Verb::moveTo;
    double x1 = 0, y1 = 0;  // the point, or the first control point of a curve
    double x2 = 0, y2 = 0;  // a curve's second control point
    double x3 = 0, y3 = 0;  // a curve's end point
};

struct Symbol {
    // The frame at a given font size, in ems: width and height.
    double widthEm = 1;
    double heightEm = 1;
    // Filled with the even-odd rule, so an inner outline cuts a hole.
    std::vector<PathCommand> outline;
    // How far the frame's bottom reaches below the baseline of the text beside it, in ems.
    // Absent: the symbol is centred on the text's cap height.
    std::optional<double> descentEm = {};
};

// Adds or replaces a symbol. The toolkit's own symbols are registered from the start.
void registerSymbol(std::string name, Symbol symbol);
std::optional<Symbol> findSymbol(std::string_view name);
// Every registered name, in order.
std::vector<std::string> symbolNames();

// The frame of `name` next to text of `fontSize`; unknown names get a square placeholder.
Size symbolSize(std::string_view name, double fontSize);

// How far the frame of `name` reaches below the baseline of text of `fontSize`, in points
// (negative when its bottom stays above it). Symbols are drawn to sit on the text's baseline as
// letters do: the platform's human interface guidelines say its symbols align optically with
// the text beside them at every weight and size (the guidelines' page on symbols, and the
// reference article on configuring and displaying symbol images). One without a baseline of
// its own is centred on the cap height, the optical middle of the caps.
double symbolDescent(std::string_view name, double fontSize);

}  // namespace toolkit
