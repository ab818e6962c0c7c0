#include "platform/toolkit/view_walk.hpp"

#include "platform/toolkit/type_table.hpp"

namespace toolkit {

namespace {

// One step inward: the wrapped view, or null where the walk stops. Every node is listed, so a
// new one fails to compile until it is placed on one side or the other.
template <class OnModifier>
struct Inward {
    bool throughAllModifiers;
    OnModifier& onModifier;

    const View* operator()(const AnyViewNode& node) const { return &node.content; }
    const View* operator()(const ConditionalNode& node) const { return &node.content; }
    const View* operator()(const CustomNode& node) const { return &node.body; }
    const View* operator()(const ModifiedNode& node) const {
        const ModifierRole role = roleOf(node.modifier);
        const bool addsNothing = role == ModifierRole::environment || role == ModifierRole::host;
        if (!throughAllModifiers && !addsNothing) return nullptr;
        onModifier(node.modifier);
        return &node.content;
    }
    const View* operator()(const EmptyNode&) const { return nullptr; }
    const View* operator()(const VStackNode&) const { return nullptr; }
    const View* operator()(const HStackNode&) const { return nullptr; }
    const View* operator()(const ZStackNode&) const { return nullptr; }
    const View* operator()(const SpacerNode&) const { return nullptr; }
    const View* operator()(const TextNode&) const { return nullptr; }
    const View* operator()(const ImageNode&) const { return nullptr; }
    const View* operator()(const LabelNode&) const { return nullptr; }
    const View* operator()(const GaugeNode&) const { return nullptr; }
    const View* operator()(const ShapeNode&) const { return nullptr; }
    const View* operator()(const GeometryReaderNode&) const { return nullptr; }
    const View* operator()(const ProgressViewNode&) const { return nullptr; }
};

template <class OnModifier>
const View& walk(const View& view, bool throughAllModifiers, OnModifier&& onModifier) {
    const View* current = &view;
    while (const View* next = current->visit(Inward<OnModifier>{throughAllModifiers, onModifier}))
        current = next;
    return *current;
}

void ignore(const Modifier&) {}

}  // namespace

const View& unwrapped(const View& view, bool throughAllModifiers,
                      const std::function<void(const Modifier&)>& onModifier) {
    if (!onModifier) return walk(view, throughAllModifiers, ignore);
    return walk(view, throughAllModifiers, onModifier);
}

bool isAbsent(const View& view) {
    return walk(view, true, ignore).as<EmptyNode>() != nullptr;
}

bool isSpacer(const View& view) {
    return walk(view, true, ignore).as<SpacerNode>() != nullptr;
}

SpacingTrait spacingTrait(const View& view, const Environment& environment) {
    if (isSpacer(view)) return {SpacingTrait::Kind::spacer};
    // Only the innermost font counts, so the last one met on the way in wins.
    const Font* font = nullptr;
    const auto fonts = [&font](const Modifier& modifier) {
        if (const auto* set = std::get_if<FontModifier>(&modifier)) font = &set->font;
    };
    const View* inner = &walk(view, false, fonts);
    // Padding on the leading and trailing edges alone leaves a text's top and bottom as they
    // were, and with them its spacing to the texts above and below (the platform's pictures of
    // two texts each padded 6 pt across sit as close as unpadded ones).
    while (const auto* modified = inner->as<ModifiedNode>()) {
        const auto* padding = std::get_if<PaddingModifier>(&modified->modifier);
        if (padding == nullptr || padding->insets.top != 0 || padding->insets.bottom != 0) break;
        inner = &walk(modified->content, false, fonts);
    }
    if (inner->as<TextNode>() == nullptr) return {};
    return {SpacingTrait::Kind::text,
            resolveFont(font != nullptr ? *font : environment.font, {}, environment.dynamicTypeSize)
                .size};
}

}  // namespace toolkit
