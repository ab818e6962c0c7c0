// Geometry values shared by views and modifiers: sizes, alignments, edges, anchors and angles.
#pragma once

#include <cstdint>
#include <numbers>
#include <string_view>

namespace toolkit {

struct Size {
    double width = 0;
    double height = 0;
    constexpr bool operator==(const Size&) const = default;
};

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

std::string_view toString(HorizontalAlignment alignment);
std::string_view toString(VerticalAlignment alignment);

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    static const Alignment topLeading, top, topTrailing;
    static const Alignment leading, center, trailing;
    static const Alignment bottomLeading, bottom, bottomTrailing;

    constexpr bool operator==(const Alignment&) const = default;
};

inline constexpr Alignment Alignment::topLeading{HorizontalAlignment::leading,
                                                 VerticalAlignment::top};
inline constexpr Alignment Alignment::top{HorizontalAlignment::center, VerticalAlignment::top};
inline constexpr Alignment Alignment::topTrailing{HorizontalAlignment::trailing,
                                                  VerticalAlignment::top};
inline constexpr Alignment Alignment::leading{HorizontalAlignment::leading,
                                              VerticalAlignment::center};
inline constexpr Alignment Alignment::center{HorizontalAlignment::center,
                                             VerticalAlignment::center};
inline constexpr Alignment Alignment::trailing{HorizontalAlignment::trailing,
                                               VerticalAlignment::center};
inline constexpr Alignment Alignment::bottomLeading{HorizontalAlignment::leading,
                                                    VerticalAlignment::bottom};
inline constexpr Alignment Alignment::bottom{HorizontalAlignment::center,
                                             VerticalAlignment::bottom};
inline constexpr Alignment Alignment::bottomTrailing{HorizontalAlignment::trailing,
                                                     VerticalAlignment::bottom};

// Every combination has a name, e.g. "topLeading" or "center".
std::string_view toString(Alignment alignment);

// A point in a view's own bounds, as fractions of its width and height.
struct UnitPoint {
    double x = 0;
    double y = 0;

    static const UnitPoint zero, center;
    static const UnitPoint top, bottom, leading, trailing;
    static const UnitPoint topLeading, topTrailing, bottomLeading, bottomTrailing;

    constexpr bool operator==(const UnitPoint&) const = default;
};

inline constexpr UnitPoint UnitPoint::zero{0, 0};
inline constexpr UnitPoint UnitPoint::center{0.5, 0.5};
inline constexpr UnitPoint UnitPoint::top{0.5, 0};
inline constexpr UnitPoint UnitPoint::bottom{0.5, 1};
inline constexpr UnitPoint UnitPoint::leading{0, 0.5};
inline constexpr UnitPoint UnitPoint::trailing{1, 0.5};
inline constexpr UnitPoint UnitPoint::topLeading{0, 0};
inline constexpr UnitPoint UnitPoint::topTrailing{1, 0};
inline constexpr UnitPoint UnitPoint::bottomLeading{0, 1};
inline constexpr UnitPoint UnitPoint::bottomTrailing{1, 1};

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
    constexpr bool operator==(const EdgeInsets&) const = default;
};

enum class Edge : std::uint8_t { top = 1, leading = 2, bottom = 4, trailing = 8 };

std::string_view toString(Edge edge);

enum class EdgeSet : std::uint8_t {
    none = 0,
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontal = leading | trailing,
    vertical = top | bottom,
    all = top | leading | bottom | trailing,
};

constexpr EdgeSet operator|(EdgeSet a, EdgeSet b) {
    return static_cast<EdgeSet>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr EdgeSet operator&(EdgeSet a, EdgeSet b) {
    return static_cast<EdgeSet>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr bool contains(EdgeSet set, Edge edge) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(edge)) != 0;
}

// Stored in radians so that values made from radians stay exact.
class Angle {
  public:
    constexpr Angle() = default;

    static constexpr Angle radians(double value) { return Angle(value); }
    // Dividing first keeps quarter turns exact: -90 gives exactly -pi/2.
    static constexpr Angle degrees(double value) { return Angle(value / 180.0 * std::numbers::pi); }

    constexpr double radians() const { return radians_; }
    constexpr double degrees() const { return radians_ / std::numbers::pi * 180.0; }

    constexpr bool operator==(const Angle&) const = default;

  private:
    constexpr explicit Angle(double value) : radians_(value) {}
    double radians_ = 0;
};

}  // namespace toolkit
