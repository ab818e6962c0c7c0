// The widget host's background modifiers.
#pragma once

#include "platform/toolkit/view.hpp"

namespace widgetkit {

using toolkit::ContainerBackgroundPlacement;

// The container background of a widget (from system 17): the host draws it behind the content
// and its margins.
inline toolkit::View containerBackground(const toolkit::View& view, toolkit::ShapeStyle style,
                                         ContainerBackgroundPlacement placement) {
    return view.containerBackground(style, placement);
}

// The background-style modifier, ignoring the safe area on the given edges.
inline toolkit::View backgroundStyle(const toolkit::View& view, toolkit::ShapeStyle style,
                                     toolkit::EdgeSet ignoresSafeAreaEdges) {
    return view.background(style, ignoresSafeAreaEdges);
}

}  // namespace widgetkit
