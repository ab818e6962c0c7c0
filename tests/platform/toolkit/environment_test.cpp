#include "platform/toolkit/environment.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace toolkit {
namespace {

TEST(EnvironmentTest, EveryModifierHasItsRole) {
    const struct {
        const char* name;
        Modifier modifier;
        ModifierRole role;
    } cases[] = {
        {"frame", FrameModifier{10, 10}, ModifierRole::layout},
        {"flexible frame", FlexibleFrame{}, ModifierRole::layout},
        {"padding", PaddingModifier{}, ModifierRole::layout},
        {"font", FontModifier{Font::caption()}, ModifierRole::environment},
        {"fontWeight", FontWeightModifier{FontWeight::bold}, ModifierRole::environment},
        {"foregroundColor", ForegroundColorModifier{Color::black()}, ModifierRole::environment},
        {"foregroundStyle", ForegroundStyleModifier{HierarchicalShapeStyle::secondary},
         ModifierRole::environment},
        {"lineLimit", LineLimitModifier{1}, ModifierRole::environment},
        {"minimumScaleFactor", MinimumScaleFactorModifier{0.5}, ModifierRole::environment},
        {"labelStyle", LabelStyleModifier{LabelStyle::iconOnly}, ModifierRole::environment},
        {"gaugeStyle", GaugeStyleModifier{GaugeStyle::accessoryCircular},
         ModifierRole::environment},
        {"widgetAccentable", WidgetAccentableModifier{}, ModifierRole::environment},
        {"rotationEffect", RotationEffectModifier{}, ModifierRole::drawing},
        {"background", BackgroundModifier{Color::black()}, ModifierRole::drawing},
        {"containerBackground",
         ContainerBackgroundModifier{Color::black(), ContainerBackgroundPlacement::widget},
         ModifierRole::host},
        {"activityBackgroundTint", ActivityBackgroundTintModifier{}, ModifierRole::host},
        {"activitySystemActionForegroundColor", ActivitySystemActionForegroundColorModifier{},
         ModifierRole::host},
    };
    EXPECT_EQ(std::size(cases), std::variant_size_v<Modifier>) << "a modifier is missing here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roleOf(c.modifier), c.role);
    }
}

TEST(EnvironmentTest, ModifiersSetTheirValueAndLeaveTheRest) {
    const Environment start;
    EXPECT_EQ(applying(start, FontModifier{Font::caption()}).font, Font::caption());
    EXPECT_EQ(applying(start, FontWeightModifier{FontWeight::bold}).fontWeight, FontWeight::bold);
    EXPECT_EQ(applying(start, LineLimitModifier{2}).lineLimit, 2);
    EXPECT_EQ(applying(start, MinimumScaleFactorModifier{0.4}).minimumScaleFactor, 0.4);
    EXPECT_EQ(applying(start, LabelStyleModifier{LabelStyle::titleOnly}).labelStyle,
              LabelStyle::titleOnly);

    // A hierarchical style is a level of the foreground in effect where it is set.
    const Color orange(0.9, 0.5, 0.1, 1);
    Environment tinted = applying(start, ForegroundColorModifier{orange});
    EXPECT_EQ(tinted.foregroundColor(), orange);
    EXPECT_EQ(applying(tinted, ForegroundStyleModifier{HierarchicalShapeStyle::secondary})
                  .foregroundColor(),
              orange.opacity(0.6));

    for (const Modifier& other : std::vector<Modifier>{
             FrameModifier{10, 10}, PaddingModifier{}, RotationEffectModifier{},
             BackgroundModifier{Color::black()}, ActivityBackgroundTintModifier{Color::black()}}) {
        const Environment after = applying(tinted, other);
        EXPECT_EQ(after.foregroundColor(), orange);
        EXPECT_EQ(after.font, start.font);
        EXPECT_EQ(after.lineLimit, std::nullopt);
    }
}

}  // namespace
}  // namespace toolkit
