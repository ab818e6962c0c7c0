// What the host draws: the phone classes it simulates, and widgets and live activities drawn as
// that phone shows them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/os_version.hpp"
#include "platform/host/draw/presentations.hpp"
#include "platform/toolkit/environment.hpp"
#include "platform/toolkit/geometry.hpp"
#include "platform/toolkit/layout_geometry.hpp"
#include "platform/toolkit/view.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace host {

// A phone class: phones of one screen size in points show widgets at the same sizes.
struct Device {
    std::string name;      // "6.1-island"
    toolkit::Size screen;  // portrait, in points
    double scale;          // pixels per point of the phone's screen
    toolkit::Size small, medium, large, circular, rectangular;
    bool dynamicIsland;
    double activityWidth;       // lock-screen banner and expanded island
    double compactSlotWidth;    // each side of the compact island; 0 without an island
    double compactIslandWidth;  // the whole compact island; 0 without an island
    bool alwaysOn;              // has an always-on display
};

// Every phone class the host simulates, largest screen first.
const std::vector<Device>& devices();
const Device& defaultDevice();
// A class by its name or its screen size in points ("393x852"); none for anything else.
const Device* deviceNamed(const std::string& name);
std::string deviceNames();
// "393x852".
std::string screenName(const Device& device);
// The size StandBy shows a small widget at, in points: the small widget scaled up.
toolkit::Size standBySize(const Device& device);

enum class ImageFormat { png, svg };

// Where a home-screen widget is shown: on the home screen, or in StandBy (system 17 and later),
// by day or at night.
enum class Location { home, standBy, standByNight };

// How the phone is set up: the home screen's rendering, the colour scheme, the text size and the
// lock screen's wallpaper. The lock screen's accessories are always vibrant whatever the home
// screen uses.
struct Appearance {
    toolkit::WidgetRenderingMode renderingMode = toolkit::WidgetRenderingMode::fullColor;
    toolkit::Color tint = toolkit::Color::sRGB(0.35, 0.6, 1.0);  // accented home screen
    toolkit::ColorScheme colorScheme = toolkit::ColorScheme::dark;
    toolkit::DynamicTypeSize dynamicTypeSize = toolkit::DynamicTypeSize::large;
    std::optional<toolkit::Color> wallpaper;  // absent: the default dark one
    std::string wallpaperPicture;             // a PNG the wallpaper is instead; empty: none
    bool boldText = false;                    // the Bold Text accessibility setting
    bool alwaysOn = false;                    // the always-on display, dimmed
    Location location = Location::home;
};

struct DrawOptions {
    const Device* device = &defaultDevice();
    double scale = 3;  // pixels per point, PNG only
    ImageFormat format = ImageFormat::png;
    Appearance appearance = {};
    // The phone's system version: from 17 the home screen gives widgets content margins.
    foundation::OperatingSystemVersion system = foundation::kNewestSimulatedVersion;
};

// A drawn picture: PNG or SVG bytes, and the text runs whose face was not the one chosen.
struct Picture {
    std::string bytes;
    std::vector<std::string> wrongFaces;
    toolkit::Size points;
};

// Drawing needs the drawing side: linked in (tests, benchmarks) or, in the program, loaded on the
// first call.
//
// The widget's view in `family` as the home or lock screen shows it: the family's size, the
// host's content margins (16 pt on system 17 and later for home-screen sizes), the container
// background and the widget's rounded shape.
Picture drawWidget(const toolkit::View& view, const widgetkit::WidgetFamily& family,
                   const DrawOptions& options);

// One live-activity presentation: the lock-screen banner over a backdrop with its tint, or the
// island's black shape with the presentation's content in its place.
Picture drawActivity(const ActivityPresentationContent& content, const DrawOptions& options);

// Any view by itself, as a screen shows it with nothing behind it but the scheme's system
// background: proposed `size` and centred in it, or drawn at the size it fits in (its ideal
// size) when no size is given. The environment is the home screen's, in the rendering mode and
// scheme of the options.
Picture drawView(const toolkit::View& view, const std::optional<toolkit::Size>& size,
                 const DrawOptions& options);

// Where a view of the tree lies in the picture, in points from its top-left corner: one for each
// element layout placed, pre-order, so a node that makes several (a label's icon and title)
// comes first with its outermost one.
struct PlacedView {
    const toolkit::Node* node;
    toolkit::Rect frame;
};

// The frames drawWidget and drawActivity would draw the views at, laid out the same way.
std::vector<PlacedView> layoutWidget(const toolkit::View& view,
                                     const widgetkit::WidgetFamily& family,
                                     const DrawOptions& options);
std::vector<PlacedView> layoutActivity(const ActivityPresentationContent& content,
                                       const DrawOptions& options);
std::vector<PlacedView> layoutView(const toolkit::View& view,
                                   const std::optional<toolkit::Size>& size,
                                   const DrawOptions& options);

// Two PNG pictures compared pixel by pixel: a pixel differs when a channel (colour no longer
// premultiplied, or alpha) is more than `channelTolerance` apart.
struct PictureComparison {
    bool sameSize = false;
    int width = 0, height = 0;  // of the actual picture
    long differing = 0;         // every pixel when the sizes differ
    double share = 0;           // of the actual picture's pixels
    // Differing pixels red over a dim copy of the actual picture; empty when none differs.
    std::string diffPng;
};
// Throws InputError when either is not a PNG the drawing side reads.
PictureComparison comparePictures(const std::string& expectedPng, const std::string& actualPng,
                                  int channelTolerance);

// ".png" or ".svg".
const char* fileExtension(ImageFormat format);

// Writes a picture to a file, creating its folder. Renders must look the same on every machine,
// so a picture with text drawn in a fallback face is refused (InputError) and not written.
void savePicture(const std::string& path, const Picture& picture);

// Writes bytes to a file, creating its folder; throws InputError with one line on failure.
void writeOutput(const std::string& path, const std::string& bytes);

}  // namespace host
