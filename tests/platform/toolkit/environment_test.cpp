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
        {"background view", BackgroundViewModifier{}, ModifierRole::layout},
        {"overlay", OverlayModifier{}, ModifierRole::layout},
        {"fixedSize", FixedSizeModifier{}, ModifierRole::layout},
        {"opacity", OpacityModifier{0.5}, ModifierRole::drawing},
        {"tint", TintModifier{Color::black()}, ModifierRole::environment},
        {"aspectRatio", AspectRatioModifier{}, ModifierRole::layout},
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

TEST(EnvironmentTest, NamedColoursTakeTheSchemesVariantAndKeepTheirOpacity) {
    const struct {
        const char* name;
        Color color;
        ColorScheme scheme;
        Color expected;
        SystemPalette palette = SystemPalette::upTo18;
    } cases[] = {
        {"blue in the light", Color::system(SystemColor::blue), ColorScheme::light,
         Color::sRGB(0, 122 / 255.0, 1)},
        // System 26 redrew the accents, as its pictures show; labels stay as they were.
        {"system 26's blue in the light", Color::system(SystemColor::blue), ColorScheme::light,
         Color::sRGB(0, 136 / 255.0, 1), SystemPalette::from26},
        {"system 26's orange at half", Color::system(SystemColor::orange).opacity(0.5),
         ColorScheme::light, Color::sRGB(1, 141 / 255.0, 40 / 255.0, 0.5), SystemPalette::from26},
        {"system 26's secondary label", Color::system(SystemColor::secondary), ColorScheme::dark,
         Color::sRGB(235 / 255.0, 235 / 255.0, 245 / 255.0, 0.6), SystemPalette::from26},
        {"blue in the dark", Color::system(SystemColor::blue), ColorScheme::dark,
         Color::sRGB(10 / 255.0, 132 / 255.0, 1)},
        {"faded twice", Color::system(SystemColor::red).opacity(0.5).opacity(0.4),
         ColorScheme::light, Color::sRGB(1, 59 / 255.0, 48 / 255.0, 0.2)},
        {"secondary is a faded label colour", Color::system(SystemColor::secondary).opacity(0.5),
         ColorScheme::light, Color::sRGB(60 / 255.0, 60 / 255.0, 67 / 255.0, 0.3)},
        {"primary follows the scheme", Color::system(SystemColor::primary), ColorScheme::light,
         Color::black()},
        {"clear stays clear", Color::system(SystemColor::clear).opacity(3), ColorScheme::dark,
         Color::sRGB(0, 0, 0, 0)},
        {"a colour of components is as given", Color::sRGB(0.1, 0.2, 0.3, 0.4), ColorScheme::light,
         Color::sRGB(0.1, 0.2, 0.3, 0.4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Environment environment;
        environment.colorScheme = c.scheme;
        environment.palette = c.palette;
        const Color resolved = environment.resolve(ShapeStyle(c.color));
        EXPECT_EQ(resolved.systemName(), std::nullopt);
        EXPECT_NEAR(resolved.red(), c.expected.red(), 1e-12);
        EXPECT_NEAR(resolved.green(), c.expected.green(), 1e-12);
        EXPECT_NEAR(resolved.blue(), c.expected.blue(), 1e-12);
        EXPECT_NEAR(resolved.opacity(), c.expected.opacity(), 1e-12);
        // As the foreground it resolves the same.
        EXPECT_EQ(applying(environment, ForegroundColorModifier{c.color}).foregroundColor(),
                  resolved);
    }
    // A name is kept apart from the colour it resolves to, so a tree prints what was written.
    EXPECT_NE(Color::system(SystemColor::black), Color::black());
    EXPECT_EQ(Color::system(SystemColor::gray).opacity(0.5),
              Color::system(SystemColor::gray).opacity(0.5));
}

TEST(EnvironmentTest, ThePrimaryFollowsTheSchemeOnlyWhereTheHostAsksForIt) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(toString(scheme));
        Environment fixed;
        fixed.colorScheme = scheme;
        // As before: white, and its levels the white faded.
        EXPECT_EQ(fixed.foregroundColor(), Color::white());
        EXPECT_EQ(fixed.resolve(ShapeStyle::secondary()), Color::white().opacity(0.6));

        Environment following = fixed;
        following.primary = Color::system(SystemColor::primary);
        const bool light = scheme == ColorScheme::light;
        EXPECT_EQ(following.foregroundColor(), light ? Color::black() : Color::white());
        const Color secondary = following.resolve(ShapeStyle::secondary());
        EXPECT_NEAR(secondary.red(), (light ? 60 : 235) / 255.0, 1e-12);
        EXPECT_NEAR(secondary.blue(), (light ? 67 : 245) / 255.0, 1e-12);
        EXPECT_NEAR(secondary.opacity(), 0.6, 1e-12);
        EXPECT_NEAR(following.resolve(ShapeStyle::quaternary()).opacity(), light ? 0.18 : 0.16,
                    1e-12);
        // A foreground set in the tree has levels of its own, whatever the primary.
        const Environment orange =
            applying(following, ForegroundColorModifier{Color::sRGB(1, 0.5, 0)});
        EXPECT_EQ(orange.resolve(ShapeStyle::secondary()), Color::sRGB(1, 0.5, 0, 0.6));
    }
}

TEST(EnvironmentTest, ControlsFillWithTheTintOrTheirDefault) {
    Environment environment;
    environment.colorScheme = ColorScheme::light;
    EXPECT_EQ(environment.controlColor(true), Color::sRGB(0, 122 / 255.0, 1));  // accent blue
    EXPECT_EQ(environment.controlColor(false), environment.foregroundColor());
    const Environment tinted =
        applying(environment, TintModifier{Color::system(SystemColor::green).opacity(0.5)});
    for (bool accent : {true, false}) {
        EXPECT_EQ(tinted.controlColor(accent),
                  Color::sRGB(52 / 255.0, 199 / 255.0, 89 / 255.0, 0.5));
    }
}

}  // namespace
}  // namespace toolkit
