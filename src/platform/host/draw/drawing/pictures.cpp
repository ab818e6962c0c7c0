// Widgets and live-activity presentations drawn as the simulated phone shows them, through the
// toolkit's render path: the host's part is the canvas size, where the content goes, and the
// backdrop painted under it.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/os_version.hpp"
#include "platform/host/draw/drawing.hpp"
#include "platform/host/draw/drawing/wallpaper.hpp"
#include "platform/toolkit/render.hpp"

namespace host::drawing {

using toolkit::Canvas;
using toolkit::Color;
using toolkit::LayoutResult;
using toolkit::Rect;
using toolkit::RenderRequest;
using toolkit::Size;

namespace {

// Fixed colours of the simulated screens.
const Color kWallpaper = Color::sRGB(0.11, 0.11, 0.12);  // the default lock-screen wallpaper
// StandBy at night draws the vibrant monochrome in red.
const Color kNightInk = Color::sRGB(1, 0, 0);
// The always-on display's brightness, of the lock screen drawn awake.
constexpr double kAlwaysOnBrightness = 0.4;
const Color kIsland = Color::black();
// The lock-screen banner's own material in the light scheme, where the view sets no tint.
const Color kLightBannerMaterial = Color::sRGB(0.96, 0.96, 0.97, 0.85);

constexpr double kWidgetCornerRadius = 22;
constexpr double kHomeScreenMargin = 16;
constexpr double kBannerCornerRadius = 22;
constexpr double kIslandCornerRadius = 44;
constexpr double kIslandHeight = 36.67;
constexpr double kActivityMinHeight = 84;
constexpr double kActivityMaxHeight = 160;
constexpr double kCompactMargin = 6;
constexpr double kExpandedSideMargin = 16;
constexpr double kExpandedVerticalMargin = 12;
constexpr double kExpandedBottomGap = 6;

// The scheme's system background: white in the light scheme, black in the dark. A widget that
// paints no background shows it, and so does a screen behind a view drawn by itself.
Color systemBackground(toolkit::ColorScheme scheme) {
    return scheme == toolkit::ColorScheme::light ? Color::white() : Color::black();
}

// Unstyled text and symbols: the scheme's primary label colour.
Color primaryLabel(toolkit::ColorScheme scheme) {
    return scheme == toolkit::ColorScheme::light ? Color::black() : Color::white();
}

// The tinted home screen replaces a widget's container background with a material of its own:
// a dark glass coloured by the tint, over which the content's white monochrome reads in either
// scheme.
Color tintedMaterial(Color tint) {
    const double mix = 0.3;
    return Color::sRGB(kWallpaper.red() * (1 - mix) + tint.red() * mix,
                       kWallpaper.green() * (1 - mix) + tint.green() * mix,
                       kWallpaper.blue() * (1 - mix) + tint.blue() * mix);
}

// The environment the host gives a view: the phone's text size and scheme everywhere; on the
// home screen its rendering mode (the container background removed when tinted), on the lock
// screen's accessories always the vibrant mode without a container background.
toolkit::Environment environmentFor(const Appearance& appearance, bool accessory) {
    toolkit::Environment environment;
    environment.colorScheme = appearance.colorScheme;
    environment.dynamicTypeSize = appearance.dynamicTypeSize;
    environment.boldText = appearance.boldText;
    environment.primary = primaryLabel(appearance.colorScheme);
    environment.tint = appearance.tint;
    environment.widgetRenderingMode =
        accessory ? toolkit::WidgetRenderingMode::vibrant : appearance.renderingMode;
    environment.showsWidgetContainerBackground =
        environment.widgetRenderingMode == toolkit::WidgetRenderingMode::fullColor;
    if (accessory) environment.primary = Color::white();
    return environment;
}

// The island is black and its content is always in the dark appearance.
toolkit::Environment islandEnvironment(const Appearance& appearance) {
    toolkit::Environment environment;
    environment.colorScheme = toolkit::ColorScheme::dark;
    environment.dynamicTypeSize = appearance.dynamicTypeSize;
    environment.boldText = appearance.boldText;
    return environment;
}

bool isAccessory(const widgetkit::WidgetFamily& family) {
    return family.name().rfind("accessory", 0) == 0;
}

// A home-screen widget shown in StandBy: the small widget scaled up, its removable background
// taken away.
bool inStandBy(const widgetkit::WidgetFamily& family, const DrawOptions& options) {
    return !isAccessory(family) && options.appearance.location != Location::home;
}

// How many times larger StandBy shows the widget than the home screen does.
double standByFactor(const widgetkit::WidgetFamily& family, const DrawOptions& options) {
    if (!inStandBy(family, options)) return 1;
    return standBySize(*options.device).width / options.device->small.width;
}

// The picture at `factor` times the size it was drawn at: an SVG document's declared size (its
// view box stays), a PNG is drawn that large in the first place.
std::string scaledSVG(std::string svg, double factor) {
    const auto open = svg.find("<svg");
    const auto close = svg.find('>', open);
    if (open == std::string::npos || close == std::string::npos) return svg;
    for (const char* attribute : {" width=\"", " height=\""}) {
        const auto at = svg.find(attribute, open);
        if (at == std::string::npos || at > close) continue;
        const auto from = at + std::string(attribute).size();
        const auto to = svg.find('"', from);
        std::size_t used = 0;
        double value = 0;
        try {
            value = std::stod(svg.substr(from, to - from), &used);
        } catch (const std::exception&) {
            continue;
        }
        const std::string unit = svg.substr(from + used, to - from - used);
        char text[32];
        std::snprintf(text, sizeof text, "%g", value * factor);
        svg.replace(from, to - from, text + unit);
    }
    return svg;
}

Size familySize(const widgetkit::WidgetFamily& family, const Device& device) {
    if (family == widgetkit::WidgetFamily::systemMedium()) return device.medium;
    if (family == widgetkit::WidgetFamily::systemLarge()) return device.large;
    if (family == widgetkit::WidgetFamily::accessoryCircular()) return device.circular;
    // Families the host has no size for are shown at the small size.
    return device.small;
}

Rect inset(Rect r, double by) {
    return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by};
}

RenderRequest requestFor(Size points, const DrawOptions& options) {
    return RenderRequest{.canvas = points,
                         .scale = options.scale,
                         .environment = islandEnvironment(options.appearance)};
}

// `brightness` below 1 dims the whole picture, as the always-on display does; an SVG is dimmed
// by a veil in the picture's shape (a rectangle with `cornerRadius`).
Picture draw(const toolkit::View& view, const RenderRequest& request, const DrawOptions& options,
             double brightness = 1, double cornerRadius = 0) {
    Picture picture;
    picture.points = request.canvas;
    if (options.format == ImageFormat::svg) {
        toolkit::SVGResult result = toolkit::renderSVG(view, request);
        picture.wrongFaces = toolkit::wrongFaces(result.faces);
        picture.bytes = std::move(result.svg);
        if (brightness < 1) {
            const auto end = picture.bytes.rfind("</svg>");
            char veil[200];
            std::snprintf(veil, sizeof veil,
                          "<rect x=\"0\" y=\"0\" width=\"%g\" height=\"%g\" rx=\"%g\" "
                          "fill=\"#000\" fill-opacity=\"%g\"/>\n",
                          request.canvas.width, request.canvas.height, cornerRadius,
                          1 - brightness);
            if (end != std::string::npos) picture.bytes.insert(end, veil);
        }
    } else {
        toolkit::RenderResult result = toolkit::render(view, request);
        picture.wrongFaces = toolkit::wrongFaces(result.faces);
        if (brightness < 1) dim(result.image, brightness);
        picture.bytes = toolkit::encodePNG(result.image);
    }
    return picture;
}

// The island's black shape, everything after it clipped to the shape.
void paintIsland(Canvas& canvas, Rect bounds, double cornerRadius) {
    canvas.fillRoundedRect(bounds, cornerRadius, kIsland);
    canvas.clipRoundedRect(bounds, cornerRadius);
}

// The expanded island's regions, each laid out in its slot and placed in the island, and the
// island's size.
struct ExpandedIsland {
    Size size;
    std::vector<LayoutResult> regions;
};

ExpandedIsland layoutExpanded(const ActivityPresentationContent& content,
                              const DrawOptions& options) {
    // Leading and trailing beside the camera, bottom across the inner width below.
    const Device& device = *options.device;
    const double width = device.activityWidth;
    const double camera = device.compactIslandWidth - 2 * device.compactSlotWidth;
    const double sideWidth = (width - camera) / 2 - kExpandedSideMargin;
    const double innerWidth = width - 2 * kExpandedSideMargin;
    std::vector<std::pair<const widgetkit::DynamicIslandExpandedRegion*, LayoutResult>> side, below;
    double rowHeight = kIslandHeight, bottomHeight = 0;
    for (const auto& region : content.regions) {
        using P = widgetkit::DynamicIslandExpandedRegionPosition;
        const bool bottom = region.position == P::bottom || region.position == P::center;
        const double w = bottom ? (region.position == P::center ? camera : innerWidth) : sideWidth;
        LayoutResult l = toolkit::layout(region.content, toolkit::ProposedSize{w, std::nullopt},
                                         islandEnvironment(options.appearance));
        if (bottom) {
            bottomHeight += (bottomHeight > 0 ? kExpandedBottomGap : 0) + l.size.height;
            below.emplace_back(&region, std::move(l));
        } else {
            rowHeight = std::max(rowHeight, l.size.height);
            side.emplace_back(&region, std::move(l));
        }
    }
    const double height = std::clamp(kExpandedVerticalMargin + rowHeight +
                                         (below.empty() ? 0 : kExpandedBottomGap + bottomHeight) +
                                         kExpandedVerticalMargin,
                                     kActivityMinHeight, kActivityMaxHeight);
    for (auto& [region, l] : side) {
        const bool leading =
            region->position == widgetkit::DynamicIslandExpandedRegionPosition::leading;
        const double x = leading ? kExpandedSideMargin : width - kExpandedSideMargin - l.size.width;
        l.translate({x, kExpandedVerticalMargin + (rowHeight - l.size.height) / 2});
    }
    double y = kExpandedVerticalMargin + rowHeight + kExpandedBottomGap;
    for (auto& [region, l] : below) {
        l.translate({(width - l.size.width) / 2, y});
        y += l.size.height + kExpandedBottomGap;
    }
    ExpandedIsland island{{width, height}, {}};
    for (auto& [region, l] : side) island.regions.push_back(std::move(l));
    for (auto& [region, l] : below) island.regions.push_back(std::move(l));
    return island;
}

Picture drawExpanded(const ActivityPresentationContent& content, const DrawOptions& options) {
    const ExpandedIsland island = layoutExpanded(content, options);
    // The regions are views of their own, each laid out in its slot, so they are painted with
    // the island rather than as one view. Regions are not clipped to their slots, only to the
    // island.
    RenderRequest request = requestFor(island.size, options);
    request.backdrop = [&](Canvas& canvas, const LayoutResult&) {
        paintIsland(canvas, {0, 0, island.size.width, island.size.height}, kIslandCornerRadius);
        for (const auto& l : island.regions) canvas.draw(l);
    };
    return draw(toolkit::EmptyView(), request, options);
}

// Both compact views in one island around the sensor housing: the leading view in the slot left
// of it, the trailing view in the slot right of it, each less the margin at the island's outer
// edge, as the platform's `compact` preview state shows them together.
std::pair<LayoutResult, LayoutResult> layoutCompact(const ActivityPresentationContent& content,
                                                    const DrawOptions& options) {
    const Device& device = *options.device;
    const double width = device.compactIslandWidth;
    const double slot = device.compactSlotWidth - kCompactMargin;
    const toolkit::Environment environment = islandEnvironment(options.appearance);
    return {
        toolkit::layoutIn(content.view, Rect{kCompactMargin, 0, slot, kIslandHeight}, environment),
        toolkit::layoutIn(content.trailing,
                          Rect{width - device.compactSlotWidth, 0, slot, kIslandHeight},
                          environment)};
}

Picture drawCompact(const ActivityPresentationContent& content, const DrawOptions& options) {
    const double width = options.device->compactIslandWidth;
    const auto placed = layoutCompact(content, options);
    RenderRequest request = requestFor({width, kIslandHeight}, options);
    request.backdrop = [&](Canvas& canvas, const LayoutResult&) {
        paintIsland(canvas, {0, 0, width, kIslandHeight}, kIslandHeight / 2);
        canvas.draw(placed.first);
        canvas.draw(placed.second);
    };
    return draw(toolkit::EmptyView(), request, options);
}

// Where the widget's view goes in its picture and the environment it gets; drawing adds the
// backdrop.
RenderRequest widgetRequest(const widgetkit::WidgetFamily& family, const DrawOptions& options) {
    const Size size = familySize(family, *options.device);
    const Rect bounds{0, 0, size.width, size.height};
    const bool accessory = isAccessory(family);
    const bool margins = !accessory && options.system.majorVersion >= 17;
    RenderRequest request = requestFor(size, options);
    request.environment = environmentFor(options.appearance, accessory);
    request.content = margins ? inset(bounds, kHomeScreenMargin) : bounds;
    if (inStandBy(family, options)) {
        // StandBy shows the widget in full colour by day, as one red monochrome at night, with
        // its removable background taken away; the small widget's layout, scaled up.
        toolkit::Environment& environment = request.environment;
        const bool night = options.appearance.location == Location::standByNight;
        environment.widgetRenderingMode =
            night ? toolkit::WidgetRenderingMode::vibrant : toolkit::WidgetRenderingMode::fullColor;
        environment.vibrantInk = kNightInk;
        environment.showsWidgetContainerBackground = false;
        request.scale = options.scale * standByFactor(family, options);
    }
    return request;
}

// The picture of a presentation shown as one view (all but the expanded and compact island):
// its size, where the view goes and the environment it gets; drawing adds the backdrop.
RenderRequest activityRequest(const ActivityPresentationContent& content,
                              const DrawOptions& options) {
    const Device& device = *options.device;
    switch (content.presentation) {
        case ActivityPresentation::lockScreen: {
            // The banner is as tall as its content, within the platform's limits.
            // The banner follows the phone's scheme, unlike the island; the home screen's tint
            // is not the lock screen's. The always-on display draws it as if in the dark scheme.
            Appearance look = options.appearance;
            if (look.alwaysOn) look.colorScheme = toolkit::ColorScheme::dark;
            toolkit::Environment environment = environmentFor(look, false);
            environment.widgetRenderingMode = toolkit::WidgetRenderingMode::fullColor;
            environment.showsWidgetContainerBackground = true;
            const LayoutResult probe = toolkit::layout(
                content.view, toolkit::ProposedSize{device.activityWidth, std::nullopt},
                environment);
            const double height =
                std::clamp(probe.size.height, kActivityMinHeight, kActivityMaxHeight);
            RenderRequest request = requestFor({device.activityWidth, height}, options);
            request.environment = environment;
            return request;
        }
        case ActivityPresentation::minimal: {
            const LayoutResult probe =
                toolkit::layout(content.view,
                                toolkit::ProposedSize{kIslandHeight - 2 * kCompactMargin,
                                                      kIslandHeight - 2 * kCompactMargin},
                                islandEnvironment(options.appearance));
            // Wider content widens the circle into an oval, up to 45 points.
            const double width =
                std::clamp(probe.size.width + 2 * kCompactMargin, kIslandHeight, 45.0);
            RenderRequest request = requestFor({width, kIslandHeight}, options);
            request.content = inset(Rect{0, 0, width, kIslandHeight}, kCompactMargin);
            return request;
        }
        default: {
            const Size size{device.compactIslandWidth, kIslandHeight};
            const bool leading = content.presentation == ActivityPresentation::compactLeading;
            RenderRequest request = requestFor(size, options);
            // Each view has its slot beside the camera, less the margin at the island's edge.
            request.content = leading ? Rect{kCompactMargin, 0,
                                             device.compactSlotWidth - kCompactMargin, size.height}
                                      : Rect{size.width - device.compactSlotWidth, 0,
                                             device.compactSlotWidth - kCompactMargin, size.height};
            return request;
        }
    }
}

// A view by itself: the home screen's environment, the view proposed `size` (or nothing, for
// its ideal size) on a canvas of the size it comes to.
RenderRequest viewRequest(const toolkit::View& view, const std::optional<Size>& size,
                          const DrawOptions& options) {
    RenderRequest request;
    request.scale = options.scale;
    request.environment = environmentFor(options.appearance, false);
    // An app's screen: the scheme's own label colours, and controls at their own sizes.
    request.environment.primary = Color::system(toolkit::SystemColor::primary);
    request.environment.standalone = true;
    request.environment.palette = options.system.majorVersion >= 26
                                      ? toolkit::SystemPalette::from26
                                      : toolkit::SystemPalette::upTo18;
    request.canvas =
        size ? *size : toolkit::layout(view, toolkit::ProposedSize{}, request.environment).size;
    return request;
}

void addPlaced(std::vector<PlacedView>& out, const LayoutResult& layout) {
    for (const auto& element : layout.elements)
        if (element.node != nullptr) out.push_back({element.node, element.frame});
}

// The view laid out as render() lays it out for `request`, its frames `factor` times larger.
std::vector<PlacedView> placedIn(const toolkit::View& view, const RenderRequest& request,
                                 double factor = 1) {
    std::vector<PlacedView> out;
    addPlaced(out, toolkit::layoutIn(view,
                                     request.content.value_or(
                                         Rect{0, 0, request.canvas.width, request.canvas.height}),
                                     request.environment));
    for (auto& placed : out)
        placed.frame = {placed.frame.x * factor, placed.frame.y * factor,
                        placed.frame.width * factor, placed.frame.height * factor};
    return out;
}

}  // namespace

Picture drawWidget(const toolkit::View& view, const widgetkit::WidgetFamily& family,
                   const DrawOptions& options) {
    RenderRequest request = widgetRequest(family, options);
    const Size size = request.canvas;
    const Rect bounds{0, 0, size.width, size.height};
    const bool accessory = isAccessory(family);
    const bool standBy = inStandBy(family, options);
    const Appearance& look = options.appearance;
    std::optional<Material> material;
    if (accessory) {
        material = lockScreenMaterial(look, size);
        request.environment.vibrantInk = vibrantInk(*material);
    }
    request.backdrop = [&](Canvas& canvas, const LayoutResult& layout) {
        const toolkit::Environment& environment = request.environment;
        if (standBy) {
            canvas.fillRect(bounds, Color::black());
        } else if (accessory) {
            // Lock-screen accessories sit on the wallpaper, in their own circle, with no
            // container background: the vibrant ink is all that covers the lock screen's
            // material.
            paintMaterial(canvas, bounds, *material);
            canvas.clipRoundedRect(bounds, std::min(size.width, size.height) / 2);
        } else {
            canvas.clipRoundedRect(bounds, kWidgetCornerRadius);
            // The container background covers the whole widget, margins included; the tinted
            // home screen puts its own material in its place.
            if (!environment.showsWidgetContainerBackground)
                canvas.fillRect(bounds, tintedMaterial(look.tint));
            else if (layout.containerBackground)
                canvas.fillRect(bounds, layout.containerBackground->color);
            else
                canvas.fillRect(bounds, systemBackground(look.colorScheme));
        }
    };
    Picture picture =
        draw(view, request, options, accessory && look.alwaysOn ? kAlwaysOnBrightness : 1,
             std::min(size.width, size.height) / 2);
    if (standBy) {
        const double factor = standByFactor(family, options);
        picture.points = {size.width * factor, size.height * factor};
        if (options.format == ImageFormat::svg) picture.bytes = scaledSVG(picture.bytes, factor);
    }
    return picture;
}

Picture drawActivity(const ActivityPresentationContent& content, const DrawOptions& options) {
    if (content.presentation == ActivityPresentation::compact) return drawCompact(content, options);
    if (content.presentation == ActivityPresentation::expanded)
        return drawExpanded(content, options);
    RenderRequest request = activityRequest(content, options);
    const Rect bounds{0, 0, request.canvas.width, request.canvas.height};
    double brightness = 1;
    if (content.presentation == ActivityPresentation::lockScreen) {
        if (options.appearance.alwaysOn) brightness = kAlwaysOnBrightness;
        const Material material =
            lockScreenMaterial(options.appearance, {request.canvas.width, request.canvas.height});
        request.backdrop = [&, material](Canvas& canvas, const LayoutResult& layout) {
            canvas.clipRoundedRect(bounds, kBannerCornerRadius);
            paintMaterial(canvas, bounds, material);
            if (layout.activityBackgroundTint && *layout.activityBackgroundTint)
                canvas.fillRect(bounds, **layout.activityBackgroundTint);
            else if (options.appearance.colorScheme == toolkit::ColorScheme::light &&
                     !options.appearance.alwaysOn)
                canvas.fillRect(bounds, kLightBannerMaterial);
        };
    } else {
        request.backdrop = [&](Canvas& canvas, const LayoutResult&) {
            paintIsland(canvas, bounds, kIslandHeight / 2);
        };
    }
    return draw(content.view, request, options, brightness, kBannerCornerRadius);
}

Picture drawView(const toolkit::View& view, const std::optional<Size>& size,
                 const DrawOptions& options) {
    RenderRequest request = viewRequest(view, size, options);
    const Rect bounds{0, 0, request.canvas.width, request.canvas.height};
    const toolkit::ColorScheme scheme = options.appearance.colorScheme;
    request.backdrop = [bounds, scheme](Canvas& canvas, const LayoutResult&) {
        canvas.fillRect(bounds, systemBackground(scheme));
    };
    return draw(view, request, options);
}

std::vector<PlacedView> layoutView(const toolkit::View& view, const std::optional<Size>& size,
                                   const DrawOptions& options) {
    return placedIn(view, viewRequest(view, size, options));
}

std::vector<PlacedView> layoutWidget(const toolkit::View& view,
                                     const widgetkit::WidgetFamily& family,
                                     const DrawOptions& options) {
    return placedIn(view, widgetRequest(family, options), standByFactor(family, options));
}

std::vector<PlacedView> layoutActivity(const ActivityPresentationContent& content,
                                       const DrawOptions& options) {
    std::vector<PlacedView> out;
    if (content.presentation == ActivityPresentation::compact) {
        const auto placed = layoutCompact(content, options);
        addPlaced(out, placed.first);
        addPlaced(out, placed.second);
    } else if (content.presentation == ActivityPresentation::expanded) {
        for (const auto& region : layoutExpanded(content, options).regions) addPlaced(out, region);
    } else {
        out = placedIn(content.view, activityRequest(content, options));
    }
    return out;
}

}  // namespace host::drawing
