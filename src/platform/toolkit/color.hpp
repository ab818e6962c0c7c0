// Colours in the sRGB space and the styles that shapes and text are painted with.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

namespace toolkit {

// Components are sRGB values in 0...1; values outside are kept (extended range) rather than
// clamped so that a value round-trips exactly.
class Color {
  public:
    constexpr Color(double red, double green, double blue, double opacity = 1)
        : red_(red), green_(green), blue_(blue), opacity_(opacity) {}

    static constexpr Color sRGB(double red, double green, double blue, double opacity = 1) {
        return Color(red, green, blue, opacity);
    }
    static constexpr Color white() { return Color(1, 1, 1, 1); }
    static constexpr Color black() { return Color(0, 0, 0, 1); }

    constexpr double red() const { return red_; }
    constexpr double green() const { return green_; }
    constexpr double blue() const { return blue_; }
    constexpr double opacity() const { return opacity_; }

    // The same colour with its opacity multiplied by `factor`.
    constexpr Color opacity(double factor) const {
        return Color(red_, green_, blue_, opacity_ * factor);
    }

    constexpr bool operator==(const Color&) const = default;

  private:
    double red_;
    double green_;
    double blue_;
    double opacity_;
};

// Levels of the current foreground style, resolved against it when drawing.
enum class HierarchicalShapeStyle { primary, secondary, tertiary, quaternary };

std::string_view toString(HierarchicalShapeStyle level);

// What a shape or text is painted with: a fixed colour or a level of the foreground style.
class ShapeStyle {
  public:
    constexpr ShapeStyle(Color color) : value_(color) {}
    constexpr ShapeStyle(HierarchicalShapeStyle level) : value_(level) {}

    static constexpr ShapeStyle primary() { return HierarchicalShapeStyle::primary; }
    static constexpr ShapeStyle secondary() { return HierarchicalShapeStyle::secondary; }
    static constexpr ShapeStyle tertiary() { return HierarchicalShapeStyle::tertiary; }
    static constexpr ShapeStyle quaternary() { return HierarchicalShapeStyle::quaternary; }

    constexpr const std::variant<Color, HierarchicalShapeStyle>& value() const { return value_; }
    constexpr const Color* color() const { return std::get_if<Color>(&value_); }
    constexpr std::optional<HierarchicalShapeStyle> hierarchical() const {
        if (const auto* level = std::get_if<HierarchicalShapeStyle>(&value_)) return *level;
        return std::nullopt;
    }

    constexpr bool operator==(const ShapeStyle&) const = default;

  private:
    std::variant<Color, HierarchicalShapeStyle> value_;
};

}  // namespace toolkit
