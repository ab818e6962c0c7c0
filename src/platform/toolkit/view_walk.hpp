// Seeing through a view's wrappers: what a stack needs to know of a child before laying it out.
#pragma once

#include <functional>

#include "platform/toolkit/environment.hpp"
#include "platform/toolkit/stack_spacing.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {

// The view under the wrappers that add nothing to layout (AnyView, a conditional, a system
// view's name) and under environment and host modifiers; with `throughAllModifiers`, under
// every modifier. `onModifier` sees each modifier passed, outermost first.
const View& unwrapped(const View& view, bool throughAllModifiers,
                      const std::function<void(const Modifier&)>& onModifier = {});

// An EmptyView, or a wrapper around one, takes no place and no spacing in a stack.
bool isAbsent(const View& view);

// Spacers are sized after every other child; wrapping one in a frame or padding keeps that.
bool isSpacer(const View& view);

// How `view` takes part in a stack's default spacing, in `environment`.
SpacingTrait spacingTrait(const View& view, const Environment& environment);

}  // namespace toolkit
