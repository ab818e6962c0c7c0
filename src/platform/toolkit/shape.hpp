// Shapes as values (outline kind plus trims) and the styles used to fill or stroke them.
#pragma once

#include <string_view>
#include <variant>
#include <vector>

#include "platform/toolkit/color.hpp"

namespace toolkit {

class View;  // shapes turn into views through fill() and stroke(); include view.hpp to use them

enum class RoundedCornerStyle { circular, continuous };
enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

std::string_view toString(RoundedCornerStyle style);
std::string_view toString(LineCap cap);
std::string_view toString(LineJoin join);

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash = {};
    double dashPhase = 0;
    bool operator==(const StrokeStyle&) const = default;
};

struct FillStyle {
    bool eoFill = false;
    bool antialiased = true;
    constexpr bool operator==(const FillStyle&) const = default;
};

// A stroke of the outline inset by half the line width, so that all of it stays inside the
// shape's frame (where a plain stroke is centred on the outline).
struct StrokeBorder {
    StrokeStyle style;
    bool operator==(const StrokeBorder&) const = default;
};

// How a shape is painted.
using ShapePaint = std::variant<FillStyle, StrokeStyle, StrokeBorder>;

// containerRelative: the shape of the container the view is shown in, inset to the view's frame.
enum class ShapeKind { rectangle, roundedRectangle, circle, capsule, containerRelative };

std::string_view toString(ShapeKind kind);  // "Rectangle", "RoundedRectangle", ...

// Keeps the fraction [from, to] of the outline, measured along the path from its start.
struct Trim {
    double from = 0;
    double to = 1;
    constexpr bool operator==(const Trim&) const = default;
};

// An outline that fills the space it is given. Made through Circle(), Capsule(), Rectangle(),
// RoundedRectangle() and ContainerRelativeShape().
class Shape {
  public:
    ShapeKind kind() const { return kind_; }
    double cornerRadius() const { return cornerRadius_; }  // roundedRectangle only
    RoundedCornerStyle cornerStyle() const { return cornerStyle_; }
    // In the order applied: trims()[0] acts on the bare outline, each next on the result.
    const std::vector<Trim>& trims() const { return trims_; }

    Shape trim(double from = 0, double to = 1) const;

    View fill(ShapeStyle style, FillStyle fillStyle = {}) const;
    View stroke(ShapeStyle style, StrokeStyle strokeStyle) const;
    View stroke(ShapeStyle style, double lineWidth = 1) const;
    View strokeBorder(ShapeStyle style, StrokeStyle strokeStyle) const;
    View strokeBorder(ShapeStyle style, double lineWidth = 1) const;

    bool operator==(const Shape&) const = default;

  protected:
    Shape(ShapeKind kind, double cornerRadius, RoundedCornerStyle cornerStyle)
        : kind_(kind), cornerRadius_(cornerRadius), cornerStyle_(cornerStyle) {}

  private:
    ShapeKind kind_;
    double cornerRadius_;
    RoundedCornerStyle cornerStyle_;
    std::vector<Trim> trims_;
};

class Rectangle : public Shape {
  public:
    Rectangle() : Shape(ShapeKind::rectangle, 0, RoundedCornerStyle::circular) {}
};

class RoundedRectangle : public Shape {
  public:
    explicit RoundedRectangle(double cornerRadius,
                              RoundedCornerStyle style = RoundedCornerStyle::circular)
        : Shape(ShapeKind::roundedRectangle, cornerRadius, style) {}
};

class Circle : public Shape {
  public:
    Circle() : Shape(ShapeKind::circle, 0, RoundedCornerStyle::circular) {}
};

class Capsule : public Shape {
  public:
    explicit Capsule(RoundedCornerStyle style = RoundedCornerStyle::circular)
        : Shape(ShapeKind::capsule, 0, style) {}
};

// The container's rounded rectangle inset to this shape's frame: its corner radius is the
// container's less the frame's distance from the container's nearest edge (never below 0), so
// that nested corners stay concentric. With no container known (the environment has none) it is
// a rectangle, as where the platform has no container shape.
class ContainerRelativeShape : public Shape {
  public:
    ContainerRelativeShape()
        : Shape(ShapeKind::containerRelative, 0, RoundedCornerStyle::circular) {}
};

}  // namespace toolkit
