// The names of the toolkit's enumerations, from the tables in names.hpp.
#include "platform/toolkit/names.hpp"

#include <cstddef>
#include <string_view>

namespace toolkit {

namespace {

static_assert(namesAreComplete<HorizontalAlignment>());
static_assert(namesAreComplete<VerticalAlignment>());
static_assert(namesAreComplete<Edge>());
static_assert(namesAreComplete<TextStyle>());
static_assert(namesAreComplete<FontWeight>());
static_assert(namesAreComplete<FontDesign>());
static_assert(namesAreComplete<DynamicTypeSize>());
static_assert(namesAreComplete<HierarchicalShapeStyle>());
static_assert(namesAreComplete<WidgetRenderingMode>());
static_assert(namesAreComplete<ColorScheme>());
static_assert(namesAreComplete<RoundedCornerStyle>());
static_assert(namesAreComplete<LineCap>());
static_assert(namesAreComplete<LineJoin>());
static_assert(namesAreComplete<ShapeKind>());
static_assert(namesAreComplete<LabelStyle>());
static_assert(namesAreComplete<GaugeStyle>());
static_assert(namesAreComplete<ContainerBackgroundPlacement>());
static_assert(namesAreComplete<ConditionalBranch>());
static_assert(namesAreComplete<ContentMode>());
static_assert(namesAreComplete<SystemColor>());

// An alignment is a pair: every pair once, each with a name of its own.
constexpr bool everyAlignmentNamedOnce() {
    const auto& all = Names<Alignment>::all;
    if (all.size() != Names<HorizontalAlignment>::all.size() * Names<VerticalAlignment>::all.size())
        return false;
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (all[i].value == all[j].value || all[i].name == all[j].name) return false;
    return true;
}
static_assert(everyAlignmentNamedOnce());

}  // namespace

std::string_view toString(HierarchicalShapeStyle level) {
    return nameOf(level);
}
std::string_view toString(TextStyle style) {
    return nameOf(style);
}
std::string_view toString(FontWeight weight) {
    return nameOf(weight);
}
std::string_view toString(WidgetRenderingMode mode) {
    return nameOf(mode);
}
std::string_view toString(ColorScheme scheme) {
    return nameOf(scheme);
}
std::string_view toString(DynamicTypeSize size) {
    return nameOf(size);
}
std::string_view toString(FontDesign design) {
    return nameOf(design);
}
std::string_view toString(HorizontalAlignment alignment) {
    return nameOf(alignment);
}
std::string_view toString(VerticalAlignment alignment) {
    return nameOf(alignment);
}
std::string_view toString(Alignment alignment) {
    return nameOf(alignment);
}
std::string_view toString(Edge edge) {
    return nameOf(edge);
}
std::string_view toString(RoundedCornerStyle style) {
    return nameOf(style);
}
std::string_view toString(LineCap cap) {
    return nameOf(cap);
}
std::string_view toString(LineJoin join) {
    return nameOf(join);
}
std::string_view toString(ShapeKind kind) {
    return nameOf(kind);
}
std::string_view toString(LabelStyle style) {
    return nameOf(style);
}
std::string_view toString(GaugeStyle style) {
    return nameOf(style);
}
std::string_view toString(ContainerBackgroundPlacement placement) {
    return nameOf(placement);
}
std::string_view toString(ContentMode mode) {
    return nameOf(mode);
}
std::string_view toString(SystemColor color) {
    return nameOf(color);
}
std::string_view toString(ConditionalBranch branch) {
    return nameOf(branch);
}

}  // namespace toolkit
