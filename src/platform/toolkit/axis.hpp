// A stack's axis, and sizes, proposals and points read and built along and across it.
#pragma once

#include <optional>

#include "platform/toolkit/layout_geometry.hpp"

namespace toolkit {

enum class Axis { horizontal, vertical };

constexpr double along(Size size, Axis axis) {
    return axis == Axis::horizontal ? size.width : size.height;
}
constexpr double across(Size size, Axis axis) {
    return axis == Axis::horizontal ? size.height : size.width;
}
constexpr std::optional<double> along(ProposedSize size, Axis axis) {
    return axis == Axis::horizontal ? size.width : size.height;
}
constexpr std::optional<double> across(ProposedSize size, Axis axis) {
    return axis == Axis::horizontal ? size.height : size.width;
}
constexpr ProposedSize proposedAlong(Axis axis, std::optional<double> main,
                                     std::optional<double> cross) {
    return axis == Axis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}
constexpr Size sized(Axis axis, double main, double cross) {
    return axis == Axis::horizontal ? Size{main, cross} : Size{cross, main};
}
constexpr Point at(Axis axis, double main, double cross) {
    return axis == Axis::horizontal ? Point{main, cross} : Point{cross, main};
}

}  // namespace toolkit
