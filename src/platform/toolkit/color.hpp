// Colours in the sRGB space, the system's named colours, and the styles that shapes and text are
// painted with.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace toolkit {

enum class ColorScheme { light, dark };

std::string_view toString(ColorScheme scheme);

// The system's named colours: each has a light and a dark variant, chosen by the environment's
// colour scheme when the view is laid out. `primary` and `secondary` are the scheme's label
// colours.
enum class SystemColor {
    red,
    orange,
    yellow,
    green,
    mint,
    teal,
    cyan,
    blue,
    indigo,
    purple,
    pink,
    brown,
    gray,
    black,
    white,
    clear,
    primary,
    secondary,
};

std::string_view toString(SystemColor color);

// The system's accent colours were redrawn in system 26 (the design guidelines' colour page,
// "updated system color values", 9 June 2025): the phone's version picks the table.
enum class SystemPalette { upTo18, from26 };

namespace detail {

struct Variants {
    double light[4];
    double dark[4];
};

constexpr Variants rgb(double r, double g, double b, double r2, double g2, double b2) {
    return Variants{{r / 255, g / 255, b / 255, 1}, {r2 / 255, g2 / 255, b2 / 255, 1}};
}

// System 26's accent colours (light / dark, in 0...255), as the design guidelines' table gives
// them; red, orange, blue and purple agree with the platform's own pictures of system 26 (red
// 255,56,60 / 255,66,69, orange 255,141,40, blue 0,136,255, purple 219,52,242 in the dark).
// Labels, grays, black, white and clear are unchanged: none here.
constexpr bool from26(SystemColor color, Variants& v) {
    switch (color) {
        case SystemColor::red:
            v = rgb(255, 56, 60, 255, 66, 69);
            return true;
        case SystemColor::orange:
            v = rgb(255, 141, 40, 255, 146, 48);
            return true;
        case SystemColor::yellow:
            v = rgb(255, 204, 0, 255, 214, 0);
            return true;
        case SystemColor::green:
            v = rgb(52, 199, 89, 48, 209, 88);
            return true;
        case SystemColor::mint:
            v = rgb(0, 200, 179, 0, 218, 195);
            return true;
        case SystemColor::teal:
            v = rgb(0, 195, 208, 0, 210, 224);
            return true;
        case SystemColor::cyan:
            v = rgb(0, 192, 232, 60, 211, 254);
            return true;
        case SystemColor::blue:
            v = rgb(0, 136, 255, 0, 145, 255);
            return true;
        case SystemColor::indigo:
            v = rgb(97, 85, 245, 109, 124, 255);
            return true;
        case SystemColor::purple:
            v = rgb(203, 48, 224, 219, 52, 242);
            return true;
        case SystemColor::pink:
            v = rgb(255, 45, 85, 255, 55, 95);
            return true;
        case SystemColor::brown:
            v = rgb(172, 127, 94, 183, 138, 102);
            return true;
        default:
            return false;
    }
}

}  // namespace detail

// The components (red, green, blue in 0...1, then opacity) of `color` in `scheme`. Up to system
// 18 the accent colours are the system's iOS 15-18 values (light / dark, in 0...255), as listed
// in perseusrealdeal's PerseusDarkMode "SystemColorProtocol" (systemBlue 0,122,255 /
// 10,132,255); the label colours (label, secondaryLabel) from the same listing.
constexpr std::array<double, 4> systemComponents(SystemColor color, ColorScheme scheme,
                                                 SystemPalette palette = SystemPalette::upTo18) {
    using detail::rgb;
    using detail::Variants;
    Variants v{};
    if (palette == SystemPalette::from26 && detail::from26(color, v)) {
        const double* c = scheme == ColorScheme::light ? v.light : v.dark;
        return {c[0], c[1], c[2], c[3]};
    }
    switch (color) {
        case SystemColor::red:
            v = rgb(255, 59, 48, 255, 69, 58);
            break;
        case SystemColor::orange:
            v = rgb(255, 149, 0, 255, 159, 10);
            break;
        case SystemColor::yellow:
            v = rgb(255, 204, 0, 255, 214, 10);
            break;
        case SystemColor::green:
            v = rgb(52, 199, 89, 48, 209, 88);
            break;
        case SystemColor::mint:
            v = rgb(0, 199, 190, 102, 212, 207);
            break;
        case SystemColor::teal:
            v = rgb(48, 176, 199, 64, 200, 224);
            break;
        case SystemColor::cyan:
            v = rgb(50, 173, 230, 100, 210, 255);
            break;
        case SystemColor::blue:
            v = rgb(0, 122, 255, 10, 132, 255);
            break;
        case SystemColor::indigo:
            v = rgb(88, 86, 214, 94, 92, 230);
            break;
        case SystemColor::purple:
            v = rgb(175, 82, 222, 191, 90, 242);
            break;
        case SystemColor::pink:
            v = rgb(255, 45, 85, 255, 55, 95);
            break;
        case SystemColor::brown:
            v = rgb(162, 132, 94, 172, 142, 104);
            break;
        case SystemColor::gray:
            v = rgb(142, 142, 147, 142, 142, 147);
            break;
        // Black, white and clear are the same in both schemes.
        case SystemColor::black:
            v = rgb(0, 0, 0, 0, 0, 0);
            break;
        case SystemColor::white:
            v = rgb(255, 255, 255, 255, 255, 255);
            break;
        case SystemColor::clear:
            v = Variants{{0, 0, 0, 0}, {0, 0, 0, 0}};
            break;
        case SystemColor::primary:
            v = rgb(0, 0, 0, 255, 255, 255);
            break;
        case SystemColor::secondary:
            v = rgb(60, 60, 67, 235, 235, 245);
            v.light[3] = v.dark[3] = 0.6;
            break;
    }
    const double* c = scheme == ColorScheme::light ? v.light : v.dark;
    return {c[0], c[1], c[2], c[3]};
}

// Components are sRGB values in 0...1; values outside are kept (extended range) rather than
// clamped so that a value round-trips exactly. A named colour keeps its name and the opacity
// given it, and becomes components only when resolved against a colour scheme; until then its
// accessors give its dark variant, the scheme the toolkit assumes when none is given.
class Color {
  public:
    constexpr Color(double red, double green, double blue, double opacity = 1)
        : red_(red), green_(green), blue_(blue), opacity_(opacity) {}

    static constexpr Color sRGB(double red, double green, double blue, double opacity = 1) {
        return Color(red, green, blue, opacity);
    }
    static constexpr Color white() { return Color(1, 1, 1, 1); }
    static constexpr Color black() { return Color(0, 0, 0, 1); }
    static constexpr Color system(SystemColor name) {
        Color color(0, 0, 0, 1);
        color.system_ = name;
        return color;
    }

    constexpr double red() const { return component(0, red_); }
    constexpr double green() const { return component(1, green_); }
    constexpr double blue() const { return component(2, blue_); }
    constexpr double opacity() const { return component(3, 1) * opacity_; }

    constexpr std::optional<SystemColor> systemName() const { return system_; }
    // For a named colour, the opacity given it (1 unless opacity() was applied); else opacity().
    constexpr double givenOpacity() const { return opacity_; }

    // The same colour with its opacity multiplied by `factor`; a named colour stays named.
    constexpr Color opacity(double factor) const {
        Color color = *this;
        color.opacity_ = opacity_ * factor;
        return color;
    }

    // The colour as `scheme` shows it: a named colour's variant at the opacity given it; any
    // other colour as it is.
    constexpr Color resolved(ColorScheme scheme,
                             SystemPalette palette = SystemPalette::upTo18) const {
        if (!system_) return *this;
        const auto c = systemComponents(*system_, scheme, palette);
        return Color(c[0], c[1], c[2], c[3] * opacity_);
    }

    constexpr bool operator==(const Color&) const = default;

  private:
    constexpr double component(int index, double own) const {
        return system_ ? systemComponents(*system_, ColorScheme::dark)[index] : own;
    }

    double red_;
    double green_;
    double blue_;
    double opacity_;  // a named colour's: the factor given by opacity()
    std::optional<SystemColor> system_;
};

// Levels of the current foreground style, resolved against it when drawing.
enum class HierarchicalShapeStyle { primary, secondary, tertiary, quaternary };

std::string_view toString(HierarchicalShapeStyle level);

// Colours blended along a line across what is painted, from `start` to `end` (each a point of
// the painted frame in 0...1: (0, 0.5) is the leading edge's middle), the stops evenly apart.
struct LinearGradient {
    std::vector<Color> colors;
    double startX = 0, startY = 0.5;
    double endX = 1, endY = 0.5;
    bool operator==(const LinearGradient&) const = default;
};

// What a shape or text is painted with: a fixed colour, a level of the foreground style, or a
// gradient (which paints shapes; a text or a flat background takes its first colour).
class ShapeStyle {
  public:
    constexpr ShapeStyle(Color color) : value_(color) {}
    constexpr ShapeStyle(HierarchicalShapeStyle level) : value_(level) {}
    ShapeStyle(LinearGradient gradient) : value_(std::move(gradient)) {}

    static constexpr ShapeStyle primary() { return HierarchicalShapeStyle::primary; }
    static constexpr ShapeStyle secondary() { return HierarchicalShapeStyle::secondary; }
    static constexpr ShapeStyle tertiary() { return HierarchicalShapeStyle::tertiary; }
    static constexpr ShapeStyle quaternary() { return HierarchicalShapeStyle::quaternary; }

    constexpr const std::variant<Color, HierarchicalShapeStyle, LinearGradient>& value() const {
        return value_;
    }
    constexpr const Color* color() const { return std::get_if<Color>(&value_); }
    const LinearGradient* gradient() const { return std::get_if<LinearGradient>(&value_); }
    constexpr std::optional<HierarchicalShapeStyle> hierarchical() const {
        if (const auto* level = std::get_if<HierarchicalShapeStyle>(&value_)) return *level;
        return std::nullopt;
    }

    constexpr bool operator==(const ShapeStyle&) const = default;

  private:
    std::variant<Color, HierarchicalShapeStyle, LinearGradient> value_;
};

}  // namespace toolkit
