// The host's pictures proper, on the drawing side, and the table through which the program
// reaches them in the drawing module. Every call is listed once, in QW_DRAWING_CALLS: the
// drawing side's declarations, the module's table and both front ends (linked in, or loaded)
// are written from that list.
#pragma once

#include "module_abi.hpp"
#include "platform/host/draw/screens.hpp"

// X(result, name, parameters, arguments) for each call screens.hpp declares.
#define QW_DRAWING_CALLS(X)                                                                 \
    X(Picture, drawWidget,                                                                  \
      (const toolkit::View& view, const widgetkit::WidgetFamily& family,                    \
       const DrawOptions& options),                                                         \
      (view, family, options))                                                              \
    X(Picture, drawActivity,                                                                \
      (const ActivityPresentationContent& content, const DrawOptions& options),             \
      (content, options))                                                                   \
    X(Picture, drawView,                                                                    \
      (const toolkit::View& view, const std::optional<toolkit::Size>& size,                 \
       const DrawOptions& options),                                                         \
      (view, size, options))                                                                \
    X(PictureComparison, comparePictures,                                                   \
      (const std::string& expectedPng, const std::string& actualPng, int channelTolerance), \
      (expectedPng, actualPng, channelTolerance))                                           \
    X(std::vector<PlacedView>, layoutWidget,                                                \
      (const toolkit::View& view, const widgetkit::WidgetFamily& family,                    \
       const DrawOptions& options),                                                         \
      (view, family, options))                                                              \
    X(std::vector<PlacedView>, layoutActivity,                                              \
      (const ActivityPresentationContent& content, const DrawOptions& options),             \
      (content, options))                                                                   \
    X(std::vector<PlacedView>, layoutView,                                                  \
      (const toolkit::View& view, const std::optional<toolkit::Size>& size,                 \
       const DrawOptions& options),                                                         \
      (view, size, options))

namespace host::drawing {

#define QW_DECLARE(result, name, parameters, arguments) result name parameters;
QW_DRAWING_CALLS(QW_DECLARE)
#undef QW_DECLARE

// The module's entry points. `version` is a hash of the sources the table's types come from,
// computed by the build (QW_MODULE_ABI), so a program never calls into a module built from
// other sources.
struct Entry {
    int version;
#define QW_POINTER(result, name, parameters, arguments) result(*name) parameters;
    QW_DRAWING_CALLS(QW_POINTER)
#undef QW_POINTER
};

inline constexpr int kEntryVersion = QW_MODULE_ABI;
// The name the module exports its table under, and the module's file name beside the program.
inline constexpr const char* kEntrySymbol = "quillon_widgets_drawing_entry";
inline constexpr const char* kModuleFile = "quillon-widgets-drawing.so";

}  // namespace host::drawing
