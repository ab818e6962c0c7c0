#include "platform/host/screens.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/foundation/os_version.hpp"
#include "platform/host/cli.hpp"
#include "platform/host/file_io.hpp"
#include "platform/toolkit/layout.hpp"

namespace host {

using toolkit::Canvas;
using toolkit::Color;
using toolkit::LayoutResult;
using toolkit::Rect;
using toolkit::Size;

namespace {

const std::vector<Device>& devices() {
    static const std::vector<Device> all = {
        {"393x852", {158, 158}, {338, 158}, {338, 354}, {72, 72}, 371, 52.33, 230},
        {"430x932", {170, 170}, {364, 170}, {364, 382}, {76, 76}, 408, 62.33, 250},
    };
    return all;
}

// Fixed colours of the simulated screens, dark appearance.
const Color kWallpaper = Color::sRGB(0.11, 0.11, 0.12);  // lock screen behind banners
const Color kDefaultWidgetBackground = Color::black();   // a widget that paints none
const Color kIsland = Color::black();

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

bool isAccessory(const widgetkit::WidgetFamily& family) {
    return family.name().rfind("accessory", 0) == 0;
}

Size familySize(const widgetkit::WidgetFamily& family, const Device& device) {
    if (family == widgetkit::WidgetFamily::systemMedium()) return device.medium;
    if (family == widgetkit::WidgetFamily::systemLarge()) return device.large;
    if (family == widgetkit::WidgetFamily::accessoryCircular()) return device.circular;
    // Families the host has no size for are shown at the small size.
    return device.small;
}

Canvas canvasFor(Size points, const DrawOptions& options) {
    return options.format == ImageFormat::svg ? Canvas::svg(points)
                                              : Canvas::raster(points, options.scale);
}

Picture finish(Canvas& canvas, Size points, const DrawOptions& options) {
    Picture picture;
    picture.points = points;
    picture.wrongFaces = toolkit::wrongFaces(canvas.faces());
    picture.bytes = options.format == ImageFormat::svg ? canvas.finishSVG()
                                                       : toolkit::encodePNG(canvas.takeImage());
    return picture;
}

Rect inset(Rect r, double by) {
    return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by};
}

}  // namespace

const Device& defaultDevice() {
    return devices().front();
}

const Device* deviceNamed(const std::string& name) {
    for (const auto& d : devices())
        if (d.name == name) return &d;
    return nullptr;
}

std::string deviceNames() {
    std::string names;
    for (const auto& d : devices()) names += (names.empty() ? "" : ", ") + d.name;
    return names;
}

Picture drawWidget(const toolkit::View& view, const widgetkit::WidgetFamily& family,
                   const DrawOptions& options) {
    const Size size = familySize(family, *options.device);
    const Rect bounds{0, 0, size.width, size.height};
    const bool accessory = isAccessory(family);
    const bool margins = !accessory && foundation::operatingSystemVersion().majorVersion >= 17;
    const Rect content = margins ? inset(bounds, kHomeScreenMargin) : bounds;
    const LayoutResult layout = toolkit::layoutIn(view, content);

    Canvas canvas = canvasFor(size, options);
    if (accessory) {
        // Lock-screen accessories sit on the wallpaper, in their own circle.
        canvas.fillRect(bounds, kWallpaper);
        canvas.clipRoundedRect(bounds, std::min(size.width, size.height) / 2);
        if (layout.containerBackground) canvas.fillRect(bounds, layout.containerBackground->color);
    } else {
        canvas.clipRoundedRect(bounds, kWidgetCornerRadius);
        // The container background covers the whole widget, margins included.
        canvas.fillRect(bounds, layout.containerBackground ? layout.containerBackground->color
                                                           : kDefaultWidgetBackground);
    }
    canvas.draw(layout);
    return finish(canvas, size, options);
}

Picture drawActivity(const ActivityPresentationContent& content, const DrawOptions& options) {
    const Device& device = *options.device;
    switch (content.presentation) {
        case ActivityPresentation::lockScreen: {
            // The banner is as tall as its content, within the platform's limits.
            const LayoutResult probe = toolkit::layout(
                content.view, toolkit::ProposedSize{device.activityWidth, std::nullopt});
            const double height =
                std::clamp(probe.size.height, kActivityMinHeight, kActivityMaxHeight);
            const Size size{device.activityWidth, height};
            const Rect bounds{0, 0, size.width, size.height};
            const LayoutResult layout = toolkit::layoutIn(content.view, bounds);
            Canvas canvas = canvasFor(size, options);
            canvas.clipRoundedRect(bounds, kBannerCornerRadius);
            canvas.fillRect(bounds, kWallpaper);
            if (layout.activityBackgroundTint && *layout.activityBackgroundTint)
                canvas.fillRect(bounds, **layout.activityBackgroundTint);
            canvas.draw(layout);
            return finish(canvas, size, options);
        }
        case ActivityPresentation::compactLeading:
        case ActivityPresentation::compactTrailing: {
            const Size size{device.compactIslandWidth, kIslandHeight};
            const Rect bounds{0, 0, size.width, size.height};
            const bool leading = content.presentation == ActivityPresentation::compactLeading;
            // Each view has its slot beside the camera, less the margin at the island's edge.
            const Rect slot = leading ? Rect{kCompactMargin, 0,
                                             device.compactSlotWidth - kCompactMargin, size.height}
                                      : Rect{size.width - device.compactSlotWidth, 0,
                                             device.compactSlotWidth - kCompactMargin, size.height};
            const LayoutResult layout = toolkit::layoutIn(content.view, slot);
            Canvas canvas = canvasFor(size, options);
            canvas.fillRoundedRect(bounds, size.height / 2, kIsland);
            canvas.clipRoundedRect(bounds, size.height / 2);
            canvas.draw(layout);
            return finish(canvas, size, options);
        }
        case ActivityPresentation::minimal: {
            const LayoutResult probe = toolkit::layout(
                content.view, toolkit::ProposedSize{kIslandHeight - 2 * kCompactMargin,
                                                    kIslandHeight - 2 * kCompactMargin});
            // Wider content widens the circle into an oval, up to 45 points.
            const double width =
                std::clamp(probe.size.width + 2 * kCompactMargin, kIslandHeight, 45.0);
            const Size size{width, kIslandHeight};
            const Rect bounds{0, 0, size.width, size.height};
            const LayoutResult layout =
                toolkit::layoutIn(content.view, inset(bounds, kCompactMargin));
            Canvas canvas = canvasFor(size, options);
            canvas.fillRoundedRect(bounds, size.height / 2, kIsland);
            canvas.clipRoundedRect(bounds, size.height / 2);
            canvas.draw(layout);
            return finish(canvas, size, options);
        }
        case ActivityPresentation::expanded:
            break;
    }

    // Expanded: leading and trailing beside the camera, bottom across the inner width below.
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
        LayoutResult l = toolkit::layout(region.content, toolkit::ProposedSize{w, std::nullopt});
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
    const Size size{width, height};
    const Rect bounds{0, 0, width, height};
    Canvas canvas = canvasFor(size, options);
    canvas.fillRoundedRect(bounds, kIslandCornerRadius, kIsland);
    // Regions are not clipped to their slots, only to the island.
    canvas.clipRoundedRect(bounds, kIslandCornerRadius);
    for (auto& [region, l] : side) {
        const bool leading =
            region->position == widgetkit::DynamicIslandExpandedRegionPosition::leading;
        const double x = leading ? kExpandedSideMargin : width - kExpandedSideMargin - l.size.width;
        const double y = kExpandedVerticalMargin + (rowHeight - l.size.height) / 2;
        l.translate({x, y});
        canvas.draw(l);
    }
    double y = kExpandedVerticalMargin + rowHeight + kExpandedBottomGap;
    for (auto& [region, l] : below) {
        l.translate({(width - l.size.width) / 2, y});
        y += l.size.height + kExpandedBottomGap;
        canvas.draw(l);
    }
    return finish(canvas, size, options);
}

DrawOptions drawOptions(Arguments& args, const std::string& format) {
    DrawOptions options;
    if (format == "svg")
        options.format = ImageFormat::svg;
    else if (format != "png" && format != "tree")
        throw UsageError("unknown --format " + format + " (tree, png or svg)");
    if (auto name = args.option("--device")) {
        options.device = deviceNamed(*name);
        if (!options.device)
            throw UsageError("unknown --device " + *name + " (" + deviceNames() + ")");
    }
    if (auto scale = args.option("--scale")) {
        if (*scale != "1" && *scale != "2" && *scale != "3")
            throw UsageError("--scale must be 1, 2 or 3");
        options.scale = std::stod(*scale);
    }
    return options;
}

const char* fileExtension(ImageFormat format) {
    return format == ImageFormat::svg ? ".svg" : ".png";
}

void savePicture(const std::string& path, const Picture& picture) {
    if (!picture.wrongFaces.empty())
        throw InputError(
            "text drawn in a face other than the one chosen: " + picture.wrongFaces.front() +
            " (are the fonts from scripts/setup.sh installed?)");
    writeOutput(path, picture.bytes);
}

void writeOutput(const std::string& path, const std::string& bytes) {
    // Written aside and renamed: a failure leaves the previous file as it was.
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    try {
        replaceFile(p, bytes);
    } catch (const std::runtime_error& e) {
        throw InputError(e.what());
    }
}

}  // namespace host
