// The host's pictures proper, on the drawing side, and the table through which the program
// reaches them in the drawing module.
#pragma once

#include "platform/host/draw/screens.hpp"

namespace host::drawing {

// What screens.hpp's drawWidget and drawActivity do, laid out and painted through the toolkit.
Picture drawWidget(const toolkit::View& view, const widgetkit::WidgetFamily& family,
                   const DrawOptions& options);
Picture drawActivity(const ActivityPresentationContent& content, const DrawOptions& options);
PictureComparison comparePictures(const std::string& expectedPng, const std::string& actualPng,
                                  int channelTolerance);
std::vector<PlacedView> layoutWidget(const toolkit::View& view,
                                     const widgetkit::WidgetFamily& family,
                                     const DrawOptions& options);
std::vector<PlacedView> layoutActivity(const ActivityPresentationContent& content,
                                       const DrawOptions& options);

// The module's entry points. `version` changes whenever the table or the types it passes do,
// so a program never calls into a module built from other sources.
struct Entry {
    int version;
    Picture (*drawWidget)(const toolkit::View&, const widgetkit::WidgetFamily&, const DrawOptions&);
    Picture (*drawActivity)(const ActivityPresentationContent&, const DrawOptions&);
    PictureComparison (*comparePictures)(const std::string&, const std::string&, int);
    std::vector<PlacedView> (*layoutWidget)(const toolkit::View&, const widgetkit::WidgetFamily&,
                                            const DrawOptions&);
    std::vector<PlacedView> (*layoutActivity)(const ActivityPresentationContent&,
                                              const DrawOptions&);
};

inline constexpr int kEntryVersion = 3;
// The name the module exports its table under, and the module's file name beside the program.
inline constexpr const char* kEntrySymbol = "quillon_widgets_drawing_entry";
inline constexpr const char* kModuleFile = "quillon-widgets-drawing.so";

}  // namespace host::drawing
