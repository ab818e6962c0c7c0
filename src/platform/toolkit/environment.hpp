// The environment layout hands down the tree: fonts, colours and limits that the environment
// modifiers set for the texts and shapes below them.
#pragma once

#include <optional>
#include <string_view>

#include "platform/toolkit/color.hpp"
#include "platform/toolkit/font.hpp"
#include "platform/toolkit/layout_geometry.hpp"
#include "platform/toolkit/modifier.hpp"
#include "platform/toolkit/shape.hpp"

namespace toolkit {

// How the host renders a widget: as designed, tinted on the home screen (accent group in the
// tint, the rest in a monochrome), or as one vibrant monochrome over the lock screen's wallpaper.
enum class WidgetRenderingMode { fullColor, accented, vibrant };

std::string_view toString(WidgetRenderingMode mode);

// The shape of the container the host shows the view in (a widget's rounded rectangle), where
// the views inside are drawn: ContainerRelativeShape follows it.
struct ContainerShape {
    Rect bounds;  // in the coordinates of the drawn frames
    double cornerRadius = 0;
    bool operator==(const ContainerShape&) const = default;
};

// What the host gives the root view; the modifiers in the tree refine it on the way down.
struct Environment {
    Font font = Font::body();
    std::optional<FontWeight> fontWeight;  // set by fontWeight(); a weight given in the font wins
    // Unstyled text and shapes use it; hierarchical styles (secondary, ...) are levels of it.
    // A host that sets it to Color::system(SystemColor::primary) has it follow the colour
    // scheme, and the levels then are the scheme's own label colours.
    Color primary = Color::white();
    std::optional<Color> foreground;  // set by foregroundColor() and foregroundStyle()
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1;
    LabelStyle labelStyle = LabelStyle::automatic;
    GaugeStyle gaugeStyle = GaugeStyle::automatic;
    // Set by tint(): what gauges and progress bars fill with. Absent, a progress bar is in the
    // accent colour (system blue) and a gauge in the foreground style.
    std::optional<Color> controlTint;

    // Set by the host for the whole tree.
    WidgetRenderingMode widgetRenderingMode = WidgetRenderingMode::fullColor;
    ColorScheme colorScheme = ColorScheme::dark;
    // The phone's system version's accent colours.
    SystemPalette palette = SystemPalette::upTo18;
    DynamicTypeSize dynamicTypeSize = DynamicTypeSize::large;
    // The person's Bold Text setting (the bold legibility weight): every text a step heavier.
    bool boldText = false;
    bool showsWidgetContainerBackground = true;
    Color tint = Color::white();  // the accent group's colour in the accented mode
    // The vibrant mode's ink: light over a dark wallpaper, dark over a light one, red in StandBy
    // at night.
    Color vibrantInk = Color::white();
    // Set by widgetAccentable() for what is inside.
    bool widgetAccentable = false;
    // A view shown by itself on an app's screen rather than in a widget: the accessory gauge
    // styles then keep their own size (a 58-pt ring with 5.5-pt lines, measured on the
    // platform's pictures of a gauge proposed 100 x 100) instead of filling a widget's family.
    bool standalone = false;
    // Where the host knows it; absent, ContainerRelativeShape is a plain rectangle.
    std::optional<ContainerShape> container;

    // The foreground style in effect, as a colour in this scheme.
    Color foregroundColor() const { return resolve(foreground.value_or(primary)); }
    // `color` as this scheme shows it.
    Color resolve(Color color) const { return color.resolved(colorScheme, palette); }
    // `style` as a colour here: a colour as this scheme shows it, a level as that level of the
    // foreground.
    Color resolve(const ShapeStyle& style) const;
    // What a gauge (`accent` false) or a progress bar (`accent` true) fills with.
    Color controlColor(bool accent) const;
};

// The scheme's label colour for `level`: the platform's label, secondaryLabel, ... colours.
Color labelColor(HierarchicalShapeStyle level, ColorScheme scheme);
// The scheme's fill for thin and small shapes, as a progress bar's track.
Color systemFill(ColorScheme scheme);

// `color` as the rendering mode shows it: unchanged in full colour; in the accented mode the
// accent group in the tint and the default group in white, each keeping its opacity; in the
// vibrant mode the environment's ink whose opacity is the colour's luminance times its opacity,
// so the material shows through where the colour was dark or faint.
Color renderedColor(Color color, bool accentable, const Environment& environment);

// The opacity each hierarchical level applies to the foreground colour.
double opacityOf(HierarchicalShapeStyle level);

// What a modifier does in layout.
enum class ModifierRole {
    layout,       // sizes or places its content: frames, padding
    drawing,      // keeps its content's size and place, changes how it is drawn
    environment,  // sets an environment value for what is inside
    host,         // read by the widget host, nothing for layout or drawing
};

ModifierRole roleOf(const Modifier& modifier);

// `environment` with what `modifier` sets; unchanged for modifiers that set nothing.
Environment applying(Environment environment, const Modifier& modifier);

}  // namespace toolkit
